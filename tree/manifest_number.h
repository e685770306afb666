// How the manifest reader names a number that stands where a string or the
// object must be, in its "invalid type" message.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

// number is a complete JSON number. Gives "integer `N`" for a number without
// fraction or exponent that fits a 64-bit integer (unsigned when not
// negative, signed when negative; "-0" is not one), and otherwise
// "floating point `X`", X being the nearest double in positional decimal with
// its shortest digits and at least one digit after the point ("1000.0",
// "0.00015", "inf" beyond the range of a double).
std::string number_found_text(std::string_view number);

}  // namespace tessel
