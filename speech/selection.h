// Which screen reader speaks: the first one found running, tried in the order
// Dolphin, NVDA, JAWS, Window-Eyes, asked again on every call.
#pragma once

#include "speech/reader_port.h"

namespace tessel::speech {

// The reader tests, each 1 or 0.
int hal_running(ReaderPort& port);
int nvda_running(ReaderPort& port);
int jaws_running(ReaderPort& port);
int we_running(ReaderPort& port);

// Speaks text (zero-terminated, ANSI code page; null is the empty text)
// through the first running reader. Always 1.
int say(ReaderPort& port, const char* text);

// Silences the first running reader.
void stop(ReaderPort& port);

}  // namespace tessel::speech
