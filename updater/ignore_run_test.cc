// The ignore lists through the real tessel-updater: a package built by
// hashroll and served by the local HTTPS test server, against working folders
// with and without lists. What the run counts, what it fetches and where it
// ends.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_support.h"
#include "updater/test_server.h"

namespace tessel::testing {
namespace {

const std::string standard_list = "tessel-standard.update-ignore";
const std::string custom_list = "tessel-custom.update-ignore";

// Relative names (with "/") and their contents.
using Files = std::vector<std::pair<std::string, std::string>>;

// The repository: its tessel folder holding the package's files and the
// manifest that hashroll writes beside it, both served by a test server.
class Package {
 public:
  explicit Package(const Files& files) {
    for (const auto& [name, bytes] : files) write_file(repository_ / ("tessel/" + name), bytes);
    auto built = run_captured(sibling_program("hashroll"), {}, repository_.path());
    if (built.status != 0) throw std::runtime_error("hashroll failed: " + built.err);
    Reply manifest;
    manifest.body = read_file(repository_ / "tessel.hashroll");
    server_.serve(TestServer::manifest_target(), manifest);
    Reply folder;
    folder.folder = repository_ / "tessel";
    server_.serve(TestServer::file_target(""), folder);
  }

  std::map<std::string, std::string> environment() const { return server_.environment(); }

  // The request targets that the server saw besides the manifest's, in order.
  std::vector<std::string> file_requests() const {
    std::vector<std::string> targets;
    for (const auto& seen : server_.requests())
      if (seen.target != TestServer::manifest_target()) targets.push_back(seen.target);
    return targets;
  }
  bool manifest_requested() const {
    for (const auto& seen : server_.requests())
      if (seen.target == TestServer::manifest_target()) return true;
    return false;
  }

 private:
  ScratchFolder repository_;
  TestServer server_;
};

// A MUSHclient folder (marked by its program file) holding these files and
// these lists.
struct WorkingFolder {
  WorkingFolder(const Files& files, const std::optional<std::string>& standard,
                const std::optional<std::string>& custom) {
    write_file(scratch / "MUSHclient.exe", "the client\n");
    for (const auto& [name, bytes] : files) write_file(scratch / name, bytes);
    if (standard) write_file(scratch / standard_list, *standard);
    if (custom) write_file(scratch / custom_list, *custom);
  }
  const Path& path() const { return scratch.path(); }
  ScratchFolder scratch;
};

ProcessOutput run_updater(const Package& package, const Path& folder, bool unprivileged = false) {
  RunOptions options{unprivileged, package.environment()};
  options.environment["TESSEL_BACKTRACE"] = "";
  return run_captured(sibling_program("tessel-updater"), {}, folder, options);
}

const std::string manifest_lines = "Retrieving a snapshot of what files in the latest version look like...\nDone.\n";

// What a run prints after its counts line: nothing yet, the downloads being
// the next step.
const std::string after_counts;

std::string counts_line(int new_count, int modified_count) {
  return "Done. " + std::to_string(new_count) + " new files, " + std::to_string(modified_count) + " modified files.\n";
}

// A run that went through the hashing and the change detection, byte for
// byte around the hashing bar.
void expect_counted(const ProcessOutput& run, int new_count, int modified_count, const std::string& shown) {
  EXPECT_EQ(run.status, 0) << shown << "\n" << run.err;
  EXPECT_EQ(run.err, "") << shown;
  const std::string start = manifest_lines + "Taking a snapshot of how files look now...\n";
  const std::string end = std::string(80, ' ') + "\nDone.\nDetermining what files need updating...\n" +
                          counts_line(new_count, modified_count) + after_counts;
  EXPECT_TRUE(run.out.starts_with(start)) << shown << "\n" << run.out;
  EXPECT_TRUE(run.out.ends_with(end)) << shown << "\nexpected the end:\n" << end << "\nin:\n" << run.out;
}

// A run that the ignore lists ended, right after the manifest was parsed.
void expect_ended_by_lists(const ProcessOutput& run, const std::string& error_text, const std::string& shown) {
  EXPECT_EQ(run.status, 101) << shown;
  EXPECT_EQ(run.out, manifest_lines) << shown;
  const std::string start = "thread 'main' panicked at 'a result that had to succeed was an error: ";
  EXPECT_TRUE(run.err.starts_with(start)) << shown << "\n" << run.err;
  EXPECT_NE(run.err.find(error_text), std::string::npos) << shown << ": " << error_text << "\n" << run.err;
  EXPECT_NE(run.err.find("\nnote: Run with `TESSEL_BACKTRACE=1` environment variable to display a backtrace.\n"),
            std::string::npos)
      << shown << "\n"
      << run.err;
}

struct CountCase {
  std::string name;
  Files package;
  Files local;
  std::optional<std::string> standard;
  std::optional<std::string> custom;
  int new_count;
  int modified_count;
};

TEST(IgnoreListsRun, DecideWhatIsCounted) {
  // A .git file as a linked working tree has it, and a .git folder below.
  const Files package_git{{".git", "gitdir: package\n"}, {"sub/.git/config", "package\n"}, {"a.txt", "same\n"}};
  const Files local_git{{".git", "gitdir: local\n"}, {"sub/.git/config", "local\n"}, {"a.txt", "same\n"}};
  const std::vector<CountCase> cases{
      {"no list: .git entries are compared like any other", package_git, local_git, std::nullopt, std::nullopt, 0, 2},
      // The ignored .git file keeps the placeholder; the .git folder is not
      // entered, so the manifest's file below it is new.
      {"one empty list: the .git file is left alone, the .git folder not entered", package_git, local_git, "",
       std::nullopt, 1, 0},
      {"worlds/x.mcl names the file below the working folder",
       {{"worlds/x.mcl", "package\n"}, {"worlds/y.mcl", "package\n"}},
       {{"worlds/x.mcl", "local\n"}, {"worlds/y.mcl", "local\n"}},
       "worlds/x.mcl\n",
       std::nullopt,
       0,
       1},
      {"/worlds on a file of that name",
       {{"worlds", "package\n"}},
       {{"worlds", "local\n"}},
       "/worlds\n",
       std::nullopt,
       0,
       0},
      {"/worlds on a folder: its files are new, a deeper worlds is compared",
       {{"worlds/x.mcl", "package\n"}, {"sub/worlds/z.mcl", "package\n"}},
       {{"worlds/x.mcl", "local\n"}, {"sub/worlds/z.mcl", "local\n"}},
       "/worlds\n",
       std::nullopt,
       1,
       1},
      {"worlds/: the files of every folder so named are new, a file so named is compared",
       {{"worlds/x.mcl", "package\n"},
        {"sub/worlds/z.mcl", "package\n"},
        {"oldworlds/o.mcl", "package\n"},
        {"docs/worlds", "package\n"}},
       {{"worlds/x.mcl", "local\n"},
        {"sub/worlds/z.mcl", "local\n"},
        {"oldworlds/o.mcl", "local\n"},
        {"docs/worlds", "local\n"}},
       "worlds/\n",
       std::nullopt,
       3,
       1},
      {"each list keeps what the other excludes",
       {{"a.log", "package\n"}, {"a.txt", "package\n"}},
       {{"a.log", "local\n"}, {"a.txt", "local\n"}},
       "*.log\n",
       "*.txt\n",
       0,
       2},
      {"ignored where both lists leave it out",
       {{"a.log", "package\n"}, {"a.txt", "package\n"}},
       {{"a.log", "local\n"}, {"a.txt", "local\n"}},
       "*.log\n*.txt\n",
       "*.txt\n",
       0,
       1},
  };
  for (const auto& c : cases) {
    Package package(c.package);
    WorkingFolder folder(c.local, c.standard, c.custom);
    auto run = run_updater(package, folder.path());
    expect_counted(run, c.new_count, c.modified_count, c.name);
  }
}

TEST(IgnoreListsRun, ListsThatCannotBeReadEndTheRun) {
  struct Case {
    std::string name;
    bool folder;          // a folder bearing the list's name
    std::string content;  // otherwise the list's bytes
    std::string error_text;
  };
  const std::string utf16("\xFF\xFE*\0.\0l\0o\0g\0\n\0", 14);  // "*.log" in UTF-16 with its mark
#ifdef _WIN32
  const std::string folder_error = "(os error 5)', ";  // access denied
#else
  const std::string folder_error = "Is a directory (os error 21)', ";
#endif
  const std::vector<Case> cases{
      {"a UTF-16 standard list", false, utf16, "error: stream did not contain valid UTF-8', "},
      {"a folder bearing a list's name", true, "", folder_error},
  };
  for (const auto& c : cases) {
    Package package(Files{{"a.log", "package\n"}});
    WorkingFolder folder(Files{{"a.log", "local\n"}}, std::nullopt, std::nullopt);
    if (c.folder)
      std::filesystem::create_directories(folder.scratch / standard_list);
    else
      write_file(folder.scratch / standard_list, c.content);
    auto run = run_updater(package, folder.path());
    expect_ended_by_lists(run, c.error_text, c.name);
    EXPECT_TRUE(package.manifest_requested()) << c.name;
    EXPECT_EQ(package.file_requests(), std::vector<std::string>{}) << c.name;
  }
}

// A folder that cannot be listed ends the run when a list keeps it, since
// that list's walk must enter it; when no list keeps it, it is ignored and
// never entered.
TEST(IgnoreListsRun, UnlistableFolderEndsTheRunOnlyWhenAListKeepsIt) {
#ifdef _WIN32
  const bool unprivileged = false;
  const std::string error = "(os error 32)', ";  // a sharing violation
#else
  if (!can_run_unprivileged()) GTEST_SKIP() << "needs root to run the updater as an unprivileged user";
  const bool unprivileged = true;
  const std::string error = "Permission denied (os error 13)', ";
#endif
  for (bool kept : {true, false}) {
    const std::string shown = kept ? "kept" : "ignored";
    Package package(Files{{"a.log", "same\n"}});
    WorkingFolder folder(Files{{"a.log", "same\n"}, {"locked/inside.txt", "x\n"}}, kept ? "*.log\n" : "locked/\n",
                         std::nullopt);
    UnlistableFolder locked(folder.scratch / "locked");
    ASSERT_TRUE(locked.unlistable());
    auto run = run_updater(package, folder.path(), unprivileged);
    if (kept)
      expect_ended_by_lists(run, error, shown);
    else
      expect_counted(run, 0, 0, shown);
  }
}

}  // namespace
}  // namespace tessel::testing
