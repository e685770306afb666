#include <gtest/gtest.h>

#include "platform/test_support.h"
#include "updater/test_server.h"

namespace tessel::testing {
namespace {

const std::string wrong_folder = "You must run the tessel updater from your mush folder.\n";
// A folder that passes goes on to the manifest, which the local server
// refuses, so the run stops there.
const std::string passed =
    "Retrieving a snapshot of what files in the latest version look like...\n"
    "Can't retrieve the manifest file needed to update: Quorvale's git returned status code 404 Not Found. Please "
    "try again later.\n";

const TestServer& refusing_server() {
  static const TestServer server;
  return server;
}

ProcessOutput run_updater(const Path& folder, bool unprivileged = false) {
  RunOptions options;
  options.unprivileged = unprivileged;
  return refusing_server().run_updater(sibling_program("tessel-updater"), folder, options);
}
ProcessOutput run_updater(const ScratchFolder& folder, bool unprivileged = false) {
  return run_updater(folder.path(), unprivileged);
}

TEST(UpdaterWorkingFolder, MarkersDecideTheTest) {
  struct Case {
    std::string name;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    bool passes;
  };
  const std::vector<Case> cases{
      {"empty", {}, {}, false},
      {"worlds folder", {"worlds"}, {}, true},
      {"folder named like the program", {"MUSHclient.exe"}, {}, true},
      {"file named worlds", {}, {"worlds"}, true},
      {"preferences file", {}, {"mushclient_prefs.sqlite"}, true},
      {"letter case differs", {"Worlds"}, {"mushclient.exe", "MUSHCLIENT_PREFS.SQLITE"}, false},
      {"other entries only", {"plugins"}, {"readme.txt"}, false},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    for (const auto& name : c.folders) std::filesystem::create_directory(folder / name);
    for (const auto& name : c.files) write_file(folder / name, "x");
    auto run = run_updater(folder);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.out, c.passes ? passed : wrong_folder) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    // The wrong folder is left untouched.
    std::size_t entries = 0;
    for (auto it = std::filesystem::directory_iterator(folder.path()); it != std::filesystem::directory_iterator();
         ++it)
      ++entries;
    EXPECT_EQ(entries, c.folders.size() + c.files.size()) << c.name;
  }
}

TEST(UpdaterWorkingFolder, UnlistableFolderIsAnUnexpectedFailure) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "needs root to run the updater as an unprivileged user";
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "worlds");
  // Searchable but not readable: the updater can stand in it but not list it.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  auto run = run_updater(folder, true);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("thread 'main' panicked at 'Can't read files in current directory.: Os { code: 13, "
                          "kind: PermissionDenied, message: \"Permission denied\" }', ",
                          0),
            0u)
      << run.err;
}

}  // namespace
}  // namespace tessel::testing

#ifdef TESSEL_DRIVE_ROOTS
namespace tessel::testing {
namespace {

// X: is an empty drive, Y: holds a "worlds" folder (made by the test's
// fixture): a root lists no "." or "..", and an empty one lists nothing.
TEST(UpdaterWorkingFolder, DriveRoots) {
  struct Case {
    std::string root;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{{"X:\\", wrong_folder}, {"Y:\\", passed}}) {
    auto run = run_updater(path_from_utf8(c.root));
    EXPECT_EQ(run.status, 0) << c.root << run.err;
    EXPECT_EQ(run.out, c.out) << c.root;
    EXPECT_EQ(run.err, "") << c.root;
  }
}

}  // namespace
}  // namespace tessel::testing
#endif
