/*
 * Decodes UTF-8 one code point at a time, and builds both the validity check and the trimming on
 * that decoder. Bytes that do not decode make a text invalid, but merely stop the trimming at that
 * end.
 */
#include "manifest_builder/unicode_text.h"

#include <cstdint>
#include <optional>

namespace tessel {

namespace {

// length is the number of bytes the code point takes, by which callers step on or cut.
struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// The code point that starts at bytes[at], if well-formed.
std::optional<Decoded> decode_at(std::string_view bytes, std::size_t at) {
  // Goes through uint8_t because char may be signed, which would upset the comparisons on lead. at
  // must lie inside bytes.
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::uint8_t lead = byte(at);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    // minimum is the smallest value that needs this length; a smaller one is an overlong form, as
    // with C0 AF, which gives 0x2F.
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + length > bytes.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return Decoded{value, length};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    auto decoded = decode_at(bytes, at);
    if (!decoded) return false;
    at += decoded->length;
  }
  return true;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    auto first = decode_at(text, 0);
    if (!first || !is_white_space(first->code_point)) break;
    text.remove_prefix(first->length);
  }
  while (!text.empty()) {
    // The last code point starts at the last byte that is not a continuation byte.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    auto last = decode_at(text, start);
    // The length check keeps a stray continuation byte: in a space followed by 0x80 the space
    // decodes, but ends one byte short of the end.
    if (!last || start + last->length != text.size() || !is_white_space(last->code_point)) break;
    text.remove_suffix(last->length);
  }
  return text;
}

}  // namespace tessel
