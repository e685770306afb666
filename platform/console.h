// The standard streams: whether one is an interactive terminal, and writing
// UTF-8 text to one.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/os_error.h"

namespace tessel {

enum class StdStream { out, err };

// What a standard stream is connected to, as far as drawing on it goes: a
// Windows console (drawn on through the console's own calls), a terminal that
// takes escape sequences (a POSIX terminal, or on Windows the pseudo-terminal
// of an msys or cygwin shell, a named pipe with the pty form of name), or
// neither (a file, a pipe, nothing).
enum class TerminalKind { none, console, escape_sequences };
TerminalKind terminal_kind(StdStream stream);

// A console or terminal of either kind.
bool is_interactive_terminal(StdStream stream);

// The terminal's width in columns, or 0 when the system does not say.
std::size_t terminal_columns(StdStream stream);

// On a Windows console: blanks the rows rows above the cursor's row and puts
// the cursor at the start of the highest of them (rows above the top of the
// buffer are left out). Elsewhere there is no console and this fails.
OsResult<void> clear_console_rows_above(StdStream stream, std::size_t rows);

// Writes all of text. A Windows console receives it as characters (UTF-16);
// a file or pipe receives the UTF-8 bytes unchanged.
OsResult<void> write_stream(StdStream stream, std::string_view text);

}  // namespace tessel
