// The I/O error value now lives in the platform layer; this name stays for
// code that still includes it from here.
#pragma once

#include "platform/io_error.h"
