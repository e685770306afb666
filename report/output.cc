/*
 * Prints a message by joining the text and its line feed into one write_stream call, and raises a
 * failure when that write fails.
 */
#include "report/output.h"

#include <string>

#include "platform/console.h"
#include "report/failure.h"

namespace tessel {

void print_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  auto written = write_stream(StdStream::out, line);
  if (!written) fail("failed printing to stdout: " + IoError::from_os(written.error()).display());
}

}  // namespace tessel
