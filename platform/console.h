// The standard streams: whether one is an interactive terminal, and writing
// UTF-8 text to one.
#pragma once

#include <string_view>

#include "platform/os_error.h"

namespace tessel {

enum class StdStream { out, err };

// A console or terminal; on Windows also the pseudo-terminal of an msys or
// cygwin shell (a named pipe with the pty form of name).
bool is_interactive_terminal(StdStream stream);

// Writes all of text. A Windows console receives it as characters (UTF-16);
// a file or pipe receives the UTF-8 bytes unchanged.
OsResult<void> write_stream(StdStream stream, std::string_view text);

}  // namespace tessel
