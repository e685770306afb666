/*
 * Reads errno, sorts its values into the portable error kinds and fetches the system's message for
 * them. The mapping is many to one and never yields invalid_data, write_zero or unexpected_eof,
 * which have no errno value here.
 */
#include <cerrno>
#include <cstring>

#include "platform/os_error.h"

namespace tessel {

// Read it straight after the failed call, since later library calls may change errno.
OsError last_os_error() { return OsError{errno}; }

ErrorKind kind_of_os_error(int code) {
  switch (code) {
    case ENOENT:
      return ErrorKind::not_found;
    case EACCES:
    case EPERM:
      return ErrorKind::permission_denied;
    case ECONNREFUSED:
      return ErrorKind::connection_refused;
    case ECONNRESET:
      return ErrorKind::connection_reset;
    case ECONNABORTED:
      return ErrorKind::connection_aborted;
    case ENOTCONN:
      return ErrorKind::not_connected;
    case EADDRINUSE:
      return ErrorKind::addr_in_use;
    case EADDRNOTAVAIL:
      return ErrorKind::addr_not_available;
    case EPIPE:
      return ErrorKind::broken_pipe;
    case EEXIST:
      return ErrorKind::already_exists;
    // On Linux EAGAIN has this same value, so a separate case for it would not compile there.
    case EWOULDBLOCK:
      return ErrorKind::would_block;
    case EINVAL:
      return ErrorKind::invalid_input;
    case ETIMEDOUT:
      return ErrorKind::timed_out;
    case EINTR:
      return ErrorKind::interrupted;
    default:
      return ErrorKind::other;
  }
}

std::string os_error_message(int code) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may not be in buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  // The return type makes this a copy, taken while buffer still exists; the pointer itself may
  // refer to it.
  return text;
}

int os_code_not_found() { return ENOENT; }
int os_code_permission_denied() { return EACCES; }

}  // namespace tessel
