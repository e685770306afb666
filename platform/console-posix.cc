/*
 * Serves the standard streams through their POSIX descriptors. A terminal here takes escape
 * sequences, so the console-only row clearing just fails with ENOTTY.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace tessel {

static int descriptor(StdStream stream) { return stream == StdStream::out ? STDOUT_FILENO : STDERR_FILENO; }

TerminalKind terminal_kind(StdStream stream) {
  return isatty(descriptor(stream)) == 1 ? TerminalKind::escape_sequences : TerminalKind::none;
}

bool is_interactive_terminal(StdStream stream) { return terminal_kind(stream) != TerminalKind::none; }

std::size_t terminal_columns(StdStream stream) {
  winsize size{};
  if (ioctl(descriptor(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

OsResult<void> clear_console_rows_above(StdStream, std::size_t) { return Unexpected{OsError{ENOTTY}}; }

OsResult<void> write_stream(StdStream stream, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = ::write(descriptor(stream), text.data(), text.size());
    if (put < 0) {
      // A signal came before any byte was written, so the same text is tried again.
      if (errno == EINTR) continue;
      return Unexpected{last_os_error()};
    }
    // write may take only part of the text, to a pipe for one; the loop goes on with the rest.
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

}  // namespace tessel
