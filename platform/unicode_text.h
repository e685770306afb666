// White-space trimming for the texts the programs read (version file, ignore lists).
#pragma once

#include <string>
#include <string_view>

namespace tessel {

// text without the characters of the Unicode White_Space property at either
// end. The byte-order mark U+FEFF is not white space and stays.
std::string_view trim_white_space(std::string_view text);

}  // namespace tessel
