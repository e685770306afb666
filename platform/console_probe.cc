// Writes its argument to standard output after a line that tells whether
// each standard stream is an interactive terminal. Used by the console test,
// which runs it under a pseudo-terminal and through a pipe, and by the
// process tests.
#include <string>

#include "platform/console.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  auto args = tessel::program_arguments(argc, argv);
  // "exit N" ends at once with status N, for the process tests.
  if (args.size() > 2 && args[1] == "exit") return std::stoi(args[2]);
  std::string line = "terminal out=" + std::to_string(tessel::is_interactive_terminal(tessel::StdStream::out)) +
                     " err=" + std::to_string(tessel::is_interactive_terminal(tessel::StdStream::err)) + "\n";
  if (args.size() > 1) line += args[1] + "\n";
  return tessel::write_stream(tessel::StdStream::out, line) ? 0 : 1;
}
