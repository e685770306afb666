// Well-formed UTF-8: the check that paths, arguments and files read as text
// all go through.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

struct DecodedCodePoint {
  char32_t code_point;
  std::size_t length;  // bytes
};

// The code point that starts at bytes[at], if it is well-formed there: no
// overlong form, no surrogate, nothing above U+10FFFF. The C library has no
// check that does not depend on the locale, so it is written out here.
std::optional<DecodedCodePoint> decode_utf8_at(std::string_view bytes, std::size_t at);

// Whether all of bytes is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 form of code_point, which is at most U+10FFFF. A
// surrogate gets its three-byte form, which is not valid UTF-8; that keeps an
// unpaired surrogate recognisable for callers that pass one on.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tessel
