// Message lines on standard output.
#pragma once

#include <string_view>

namespace tessel {

// Writes text and a line feed to standard output at once, so the line is
// visible before the next step begins. A failed write is an unexpected
// failure.
void print_line(std::string_view text);

}  // namespace tessel
