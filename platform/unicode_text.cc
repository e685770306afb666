/*
 * Trims a UTF-8 view by decoding one code point at a time, first from the front, then from the
 * back. Nothing is copied, so the result must not outlive the caller's text. Ill-formed bytes end
 * the trimming on their side.
 */
#include "platform/unicode_text.h"

#include <cstdint>

#include "platform/utf8.h"

namespace tessel {

namespace {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    auto first = decode_utf8_at(text, 0);
    if (!first || !is_unicode_white_space(first->code_point)) break;
    text.remove_prefix(first->length);
  }
  while (!text.empty()) {
    // The last code point starts at the last byte that is not a continuation byte.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    auto last = decode_utf8_at(text, start);
    // The code point must reach the very end: in "\x20\x80" the space decodes with length 1 of 2,
    // so both bytes stay.
    if (!last || start + last->length != text.size() || !is_unicode_white_space(last->code_point)) break;
    text.remove_suffix(last->length);
  }
  return text;
}

}  // namespace tessel
