/*
 * Converts between UTF-8 and the UTF-16 that Windows paths hold. widen and narrow each call the
 * system twice: once without a buffer to learn the size, then again to fill a string of that size.
 * path_text converts by itself, because it must refuse text that narrow would alter.
 */
#include <windows.h>

#include "platform/path.h"
#include "platform/win32_text.h"

namespace tessel {

std::wstring widen(std::string_view utf8) {
  // The system call fails on a length of zero, so empty text is answered here.
  if (utf8.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  int size =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(), size, nullptr, nullptr);
  return text;
}

std::string path_to_utf8(const Path& path) { return narrow(path.native()); }

std::optional<std::string> path_text(const Path& path) {
  const std::wstring& wide = path.native();
  // An empty path is valid text, but the conversion would give size 0 for it, which below means
  // failure.
  if (wide.empty()) return std::string();
  // WC_ERR_INVALID_CHARS makes an unpaired surrogate an error instead of U+FFFD.
  int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}
Path path_from_utf8(std::string_view utf8) { return Path(widen(utf8)); }
PathRules system_path_rules() { return PathRules::windows; }
char preferred_separator() { return '\\'; }

Path join_path(const Path& base, std::string_view utf8_name) {
  std::wstring name = widen(utf8_name);
  // A name such as "a/b" becomes "a\b", so the added part holds only the system's own separator.
  for (auto& c : name)
    if (c == L'/') c = L'\\';
  return base / Path(name);
}

}  // namespace tessel
