// UTF-8 checks and white-space trimming for texts the builder reads.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// text without the characters of the Unicode White_Space property at either
// end. The byte-order mark U+FEFF is not white space and stays.
std::string_view trim_white_space(std::string_view text);

}  // namespace tessel
