// The calling thread's stack, for failure reports.
#pragma once

#include <string>

namespace tessel {

// A printable backtrace, one frame per line; full adds every frame's address
// and the frames of the report machinery itself. Empty where the platform
// offers none.
std::string capture_backtrace(bool full);

}  // namespace tessel
