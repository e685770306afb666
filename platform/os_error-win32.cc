/*
 * Reads the thread's last Windows error, sorts system and socket codes into the portable error
 * kinds and fetches the message text for a code. When the system has no text, the message names
 * both the code and the reason the lookup failed, so it is never left empty for that cause.
 */
#include <windows.h>

#include "platform/os_error.h"
#include "platform/win32_text.h"

namespace tessel {

OsError last_os_error() { return OsError{static_cast<int>(GetLastError())}; }

ErrorKind kind_of_os_error(int code) {
  // Several codes may share a kind, as 2 and 3 do for not_found. The values from 10000 up are
  // Winsock's, which come in the same number space.
  switch (code) {
    case 2:
    case 3:
      return ErrorKind::not_found;
    case 5:
    case 10013:
      return ErrorKind::permission_denied;
    case 10061:
      return ErrorKind::connection_refused;
    case 10054:
      return ErrorKind::connection_reset;
    case 10053:
      return ErrorKind::connection_aborted;
    case 10057:
      return ErrorKind::not_connected;
    case 10048:
      return ErrorKind::addr_in_use;
    case 10049:
      return ErrorKind::addr_not_available;
    case 109:
    case 232:
      return ErrorKind::broken_pipe;
    case 80:
    case 183:
      return ErrorKind::already_exists;
    case 10035:
      return ErrorKind::would_block;
    case 10022:
      return ErrorKind::invalid_input;
    case 995:
    case 10060:
      return ErrorKind::timed_out;
    default:
      return ErrorKind::other;
  }
}

std::string os_error_message(int code) {
  wchar_t buffer[2048];
  // The text in the system's default language.
  DWORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT);
  // Messages may hold placeholders such as %1; as no arguments are passed, they must be left
  // unexpanded. The buffer size is given in characters, 2048, not in bytes.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), language, buffer, sizeof buffer / sizeof buffer[0], nullptr);
  if (length == 0) {
    // Saved first, before building the string can make calls that replace it.
    DWORD second = GetLastError();
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " + std::to_string(second) + ")";
  }
  std::wstring_view text(buffer, length);
  // System messages usually end in a line break, which would otherwise end up in the middle of the
  // display form.
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r' || text.back() == L'\n'))
    text.remove_suffix(1);
  return narrow(text);
}

// Both codes map back through kind_of_os_error() onto the kinds they are named for: 2 onto
// not_found and 5 onto permission_denied.
int os_code_not_found() { return ERROR_FILE_NOT_FOUND; }
int os_code_permission_denied() { return ERROR_ACCESS_DENIED; }

}  // namespace tessel
