/*
 * Checks the moved-aside name on its own and then the move itself in real processes. The naming
 * cases only compute paths and touch no file. For the move, a copy of download_probe plays the
 * updater and renames itself while it runs, which a call from the test process could not show. The
 * failure case runs the probe from its usual place on a path that does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/test_support.h"
#include "updater/move_aside.h"

namespace tessel::testing {
namespace {

TEST(MovedAsidePath, StemAndOld) {
  struct Case {
    std::string name, moved;
  };
  // ".a.b" has a dot besides its leading one, so its stem is ".a"; "updater." loses just the dot.
  // The name with an accent shows that bytes outside ASCII pass through unchanged.
  const std::vector<Case> cases{
      {"tessel-updater.exe", "tessel-updater.old"},
      {"updater", "updater.old"},
      {"my.tool.exe", "my.tool.old"},
      {".updater", ".updater.old"},
      {".a.b", ".a.old"},
      {"updater.", "updater.old"},
      {"caf\xC3\xA9.exe", "caf\xC3\xA9.old"},
  };
  for (const auto& c : cases) {
    // In the executable's own folder, whose dots do not count.
    Path folder = path_from_utf8("some.folder");
    EXPECT_EQ(moved_aside_path(folder / path_from_utf8(c.name)), folder / path_from_utf8(c.moved)) << c.name;
  }
}

ProcessOutput probe(const std::vector<std::string>& args, const Path& folder) {
  return run_captured(sibling_program("download_probe"), args, folder);
}

// The running updater as a copy of the probe, which moves itself aside.
Path copy_probe(const ScratchFolder& folder, const std::string& name) {
  // A copy, because the move takes the file away and the other tests still need the probe in its
  // place.
  Path copy = folder / name;
  std::filesystem::copy_file(sibling_program("download_probe"), copy);
  return copy;
}

TEST(MoveUpdaterAside, RunningExecutableMovesToItsOldNameReplacingAnEarlierOne) {
  bool windows = system_path_rules() == PathRules::windows;
  std::string name = windows ? "tessel-updater.exe" : "tessel-updater";
  // The second round puts a file at the target first, so the rename has to replace it.
  for (bool earlier : {false, true}) {
    ScratchFolder folder;
    Path updater = copy_probe(folder, name);
    // Read before the run, since afterwards nothing is left under this name.
    std::string bytes = read_file(updater);
    if (earlier) write_file(folder / "tessel-updater.old", "an earlier updater");
    auto run = run_captured(updater, {"move-aside-self"}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(updater)) << earlier;
    EXPECT_EQ(read_file(folder / "tessel-updater.old"), bytes) << earlier;
  }
}

TEST(MoveUpdaterAside, FailureIsReportedWithTheSystemsError) {
  ScratchFolder folder;
  auto run = probe({"move-aside", path_to_utf8(folder / "missing.exe")}, folder.path());
  EXPECT_EQ(run.status, 101);
  // The expected text is built from the system's own code for a missing file, so the same check
  // holds on each platform.
  IoError missing = IoError::from_os(OsError{os_code_not_found()});
  std::string start = "thread 'main' panicked at 'Error renaming the updater.: " + missing.diagnostic() + "', ";
  EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
}

}  // namespace
}  // namespace tessel::testing
