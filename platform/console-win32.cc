#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/win32_text.h"

namespace tessel {

static HANDLE handle_of(StdStream stream) {
  return GetStdHandle(stream == StdStream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// The pseudo-terminal of an msys or cygwin shell is a named pipe called
// "\msys-<hex>-pty<n>-(from|to)-master" (or "cygwin-" in place of "msys-").
static bool is_msys_pty_name(std::wstring_view name) {
  for (std::wstring_view prefix : {L"\\msys-", L"\\cygwin-"}) {
    if (name.substr(0, prefix.size()) != prefix) continue;
    std::wstring_view rest = name.substr(prefix.size());
    std::size_t hex = 0;
    while (hex < rest.size() && iswxdigit(rest[hex])) ++hex;
    if (hex == 0 || rest.substr(hex, 4) != L"-pty") continue;
    rest.remove_prefix(hex + 4);
    std::size_t digits = 0;
    while (digits < rest.size() && iswdigit(rest[digits])) ++digits;
    if (digits == 0) continue;
    rest.remove_prefix(digits);
    if (rest.substr(0, 5) == L"-from" || rest.substr(0, 3) == L"-to")
      if (rest.find(L"-master") != std::wstring_view::npos) return true;
  }
  return false;
}

bool is_interactive_terminal(StdStream stream) {
  HANDLE handle = handle_of(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return true;
  if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
  alignas(FILE_NAME_INFO) char buffer[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t)];
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, sizeof buffer)) return false;
  return is_msys_pty_name(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t)));
}

OsResult<void> write_stream(StdStream stream, std::string_view text) {
  HANDLE handle = handle_of(stream);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::wstring wide = widen(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      DWORD put = 0;
      if (!WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr))
        return Unexpected{last_os_error()};
      if (put == 0) return Unexpected{OsError{ERROR_WRITE_FAULT}};
      rest.remove_prefix(put);
    }
    return {};
  }
  while (!text.empty()) {
    DWORD put = 0;
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &put, nullptr))
      return Unexpected{last_os_error()};
    if (put == 0) return Unexpected{OsError{ERROR_WRITE_FAULT}};
    text.remove_prefix(put);
  }
  return {};
}

}  // namespace tessel
