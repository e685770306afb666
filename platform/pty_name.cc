/*
 * Matches a pipe name from left to right, cutting off each part once it fits. The last part must
 * equal everything that is left, so a name with more text behind it does not match.
 */
#include "platform/pty_name.h"

namespace tessel {

static bool is_hex(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}
static bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool is_msys_pty_name(std::wstring_view name) {
  for (std::wstring_view prefix : {std::wstring_view(L"\\msys-"), std::wstring_view(L"\\cygwin-")}) {
    if (name.substr(0, prefix.size()) != prefix) continue;
    std::wstring_view rest = name.substr(prefix.size());
    std::size_t hex = 0;
    while (hex < rest.size() && is_hex(rest[hex])) ++hex;
    // hex is at most rest.size(), so substr cannot throw; a name that ends early gives a shorter
    // piece, which differs.
    if (hex == 0 || rest.substr(hex, 4) != L"-pty") continue;
    rest.remove_prefix(hex + 4);
    std::size_t digits = 0;
    while (digits < rest.size() && is_digit(rest[digits])) ++digits;
    if (digits == 0) continue;
    rest.remove_prefix(digits);
    if (rest == L"-from-master" || rest == L"-to-master") return true;
  }
  return false;
}

}  // namespace tessel
