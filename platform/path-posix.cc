#include "platform/path.h"

namespace tessel {

std::string path_to_utf8(const Path& path) { return path.native(); }

// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF. The C library has no check of its own that does not
// depend on the locale, so it is written out here.
static bool is_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

std::optional<std::string> path_text(const Path& path) {
  if (!is_utf8(path.native())) return std::nullopt;
  return path.native();
}
Path path_from_utf8(std::string_view utf8) { return Path(std::string(utf8)); }
char preferred_separator() { return '/'; }

Path join_path(const Path& base, std::string_view utf8_name) {
  return base / path_from_utf8(utf8_name);
}

}  // namespace tessel
