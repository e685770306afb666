// Runs the tree hashing the way the programs do, so tests can check what a
// real process writes on its streams and its exit status.
//
//   hash_tree_probe ROOT [IGNORED-NAME...]
//
// After the hashing, standard output gets a line feed, the line "map:" and
// one line per entry: the relative name, a tab and the digest text.
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"
#include "report/failure.h"
#include "tree/hash_tree.h"

using namespace tessel;

int main(int argc, char** argv) {
  std::vector<std::string> args = program_arguments(argc, argv);
  return run_program(Program::manifest_builder, [&] {
    if (args.size() < 2) return 2;
    IgnoredSet ignored(args.begin() + 2, args.end());
    LocalSnapshot snapshot = hash_tree(path_from_utf8(args[1]), ignored);
    std::string listing = "\nmap:\n";
    for (const auto& [name, digest] : snapshot) {
      listing += name;
      listing += '\t';
      listing += digest;
      listing += '\n';
    }
    check(write_stream(StdStream::out, listing));
    return 0;
  });
}
