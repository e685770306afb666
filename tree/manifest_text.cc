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

void append_string(std::string& out, std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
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
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += hex_digits[(c >> 4) & 0xF];
          out += hex_digits[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string manifest_text(const HashManifest& manifest) {
  std::string out = "{";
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
