// A stand-in for git in the builder's tests. It appends its arguments, one a
// line and then "--", to git-calls.txt beside itself, and the content of each
// argument that names a file, one a line, to git-staged.txt, so that a test
// sees what a real git would have staged. It writes a line on each of its
// standard streams and ends with the status in git-status.txt beside itself
// (0 when there is none).
#include <fstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

using namespace tessel;

int main(int argc, char** argv) {
  std::vector<std::string> args = program_arguments(argc, argv);
  auto self = executable_path();
  if (!self) return 125;
  Path folder = self->parent_path();
  {
    std::ofstream calls(folder / "git-calls.txt", std::ios::binary | std::ios::app);
    for (std::size_t i = 1; i < args.size(); ++i) calls << args[i] << "\n";
    calls << "--\n";
    std::ofstream staged(folder / "git-staged.txt", std::ios::binary | std::ios::app);
    for (std::size_t i = 1; i < args.size(); ++i) {
      std::ifstream file(path_from_utf8(args[i]), std::ios::binary);
      if (file) staged << file.rdbuf() << "\n";
    }
  }
  (void)write_stream(StdStream::out, "fake git: out\n");
  (void)write_stream(StdStream::err, "fake git: err\n");
  int status = 0;
  std::ifstream chosen(folder / "git-status.txt");
  chosen >> status;
  return status;
}
