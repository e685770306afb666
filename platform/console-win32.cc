/*
 * Serves the standard streams through their Windows handles. Whether GetConsoleMode succeeds
 * separates a console from everything else, both when a stream is classified and when text is
 * written: a console gets UTF-16, other handles get the bytes as they are.
 */
#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/pty_name.h"
#include "platform/win32_text.h"

namespace tessel {

static HANDLE handle_of(StdStream stream) {
  return GetStdHandle(stream == StdStream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

TerminalKind terminal_kind(StdStream stream) {
  HANDLE handle = handle_of(stream);
  // GetStdHandle gives null when the process has no such stream.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return TerminalKind::none;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return TerminalKind::console;
  // An msys pty shows up as a named pipe, so only pipes go on to the name check.
  if (GetFileType(handle) != FILE_TYPE_PIPE) return TerminalKind::none;
  // FILE_NAME_INFO ends in the start of the name, so the buffer adds room for the rest.
  alignas(FILE_NAME_INFO) char buffer[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t)];
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, sizeof buffer)) return TerminalKind::none;
  // FileNameLength counts bytes and the name has no closing null, hence the division and the
  // explicit length.
  bool pty = is_msys_pty_name(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t)));
  return pty ? TerminalKind::escape_sequences : TerminalKind::none;
}

bool is_interactive_terminal(StdStream stream) { return terminal_kind(stream) != TerminalKind::none; }

// A console wraps at the width of its buffer, not of its window. An msys pty
// does not tell its width.
std::size_t terminal_columns(StdStream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handle_of(stream), &info) || info.dwSize.X <= 0) return 0;
  return static_cast<std::size_t>(info.dwSize.X);
}

OsResult<void> clear_console_rows_above(StdStream stream, std::size_t rows) {
  HANDLE handle = handle_of(stream);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handle, &info)) return Unexpected{last_os_error()};
  SHORT top = info.dwCursorPosition.Y;
  // With the cursor on row 5, 2 rows give top 3 and 9 rows give 0. Comparing first means rows is
  // narrowed to SHORT only when it is smaller than top.
  top = static_cast<SHORT>(rows >= static_cast<std::size_t>(top) ? 0 : top - static_cast<SHORT>(rows));
  COORD start{0, top};
  // Whole rows from top up to the cursor's row, which is left alone: 80 columns and rows 3 and 4
  // make 160 cells.
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwCursorPosition.Y - top);
  DWORD blanked = 0;
  if (cells > 0) {
    if (!FillConsoleOutputCharacterW(handle, L' ', cells, start, &blanked)) return Unexpected{last_os_error()};
    // Blanks keep the colours of the old text unless the attributes are reset too.
    if (!FillConsoleOutputAttribute(handle, info.wAttributes, cells, start, &blanked))
      return Unexpected{last_os_error()};
  }
  if (!SetConsoleCursorPosition(handle, start)) return Unexpected{last_os_error()};
  return {};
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
      // Without this, a call that succeeds but takes nothing would repeat for ever.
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
