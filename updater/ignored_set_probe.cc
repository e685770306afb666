// Builds the ignored set of a folder and hashes the folder with it, the way
// the updater's run does, so tests can check a real process's streams, exit
// status and results.
//
//   ignored_set_probe FOLDER
//
// After the hashing, standard output gets a line feed, the line "ignored:",
// one line per ignored relative name, the line "map:" and one line per entry
// of the snapshot: the relative name, a tab and the digest text.
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"
#include "report/failure.h"
#include "tree/hash_tree.h"
#include "updater/ignored_set.h"

using namespace tessel;

int main(int argc, char** argv) {
  std::vector<std::string> args = program_arguments(argc, argv);
  return run_program(Program::updater, [&] {
    if (args.size() != 2) return 2;
    Path folder = path_from_utf8(args[1]);
    IgnoredSet ignored = build_ignored_set(folder);
    LocalSnapshot snapshot = hash_tree(folder, ignored);
    std::string listing = "\nignored:\n";
    for (const auto& name : ignored) listing += name + "\n";
    listing += "map:\n";
    for (const auto& [name, digest] : snapshot) listing += name + "\t" + digest + "\n";
    check(write_stream(StdStream::out, listing));
    return 0;
  });
}
