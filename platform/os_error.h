// The system's own error codes: GetLastError() values on Windows, errno values
// on POSIX, and what each means.
#pragma once

#include <string>

#include "platform/expected.h"

namespace tessel {

// The kinds an I/O error can be of. Their names and short texts live with the
// I/O error value in io_error.h; which system codes belong to which kind is
// the system's own affair.
enum class ErrorKind {
  not_found,
  permission_denied,
  connection_refused,
  connection_reset,
  connection_aborted,
  not_connected,
  addr_in_use,
  addr_not_available,
  broken_pipe,
  already_exists,
  would_block,
  invalid_input,
  invalid_data,
  timed_out,
  write_zero,
  interrupted,
  other,
  unexpected_eof,
};

// A failed system call, by the system's numeric code.
struct OsError {
  int code = 0;
  bool operator==(const OsError&) const = default;
};

template <class T>
using OsResult = Expected<T, OsError>;

// The error of the calling thread's last failed system call.
OsError last_os_error();

// The kind that a system code maps onto; unlisted codes are ErrorKind::other.
ErrorKind kind_of_os_error(int code);

// The system's own message for a code, in the system's default language, with
// trailing white space removed.
std::string os_error_message(int code);

// System codes that tests and callers need to name portably.
int os_code_not_found();
int os_code_permission_denied();

}  // namespace tessel
