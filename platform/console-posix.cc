#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace tessel {

static int descriptor(StdStream stream) { return stream == StdStream::out ? STDOUT_FILENO : STDERR_FILENO; }

bool is_interactive_terminal(StdStream stream) { return isatty(descriptor(stream)) == 1; }

OsResult<void> write_stream(StdStream stream, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = ::write(descriptor(stream), text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return Unexpected{last_os_error()};
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

}  // namespace tessel
