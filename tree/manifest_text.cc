// Written by hand: the text must have exact bytes (only the quotation mark,
// the backslash and U+0000 to U+001F escaped, with the short escapes where
// JSON has them and lower-case hexadecimal otherwise; "/", U+007F and
// non-ASCII characters as they are) and writing must not fail. A JSON
// library's writer makes escape choices of its own and checks the UTF-8 of
// what it writes, failing or altering bytes where a name is not valid UTF-8;
// this writer passes every other byte on unchanged.

#include "tree/manifest_text.h"

#include <string_view>

namespace tessel {

namespace {

bool needs_escape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

void append_string(std::string& out, std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  out += '"';
  while (!text.empty()) {
    // The bytes up to the next one that needs an escape go in as one piece.
    std::size_t plain = 0;
    while (plain < text.size() && !needs_escape(text[plain])) ++plain;
    out.append(text.substr(0, plain));
    text.remove_prefix(plain);
    if (text.empty()) break;
    char c = text.front();
    text.remove_prefix(1);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += hex_digits[(c >> 4) & 0xF];
        out += hex_digits[c & 0xF];
    }
  }
  out += '"';
}

}  // namespace

std::string manifest_text(const HashManifest& manifest) {
  // Quotation marks, ":" and "," take 5 bytes an entry; escapes are rare.
  std::size_t size = 2;
  for (const auto& [name, digest] : manifest) size += name.size() + digest.size() + 5;
  std::string out;
  out.reserve(size);
  out += '{';
  bool first = true;
  for (const auto& [name, digest] : manifest) {
    if (!first) out += ',';
    first = false;
    append_string(out, name);
    out += ':';
    append_string(out, digest);
  }
  out += '}';
  return out;
}

}  // namespace tessel
