#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/pty_name.h"
#include "platform/win32_text.h"

namespace tessel {

static HANDLE handle_of(StdStream stream) {
  return GetStdHandle(stream == StdStream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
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
