// The ignore lists through the real tessel-updater: a package built by
// hashroll and served by the local HTTPS test server, against working folders
// with and without lists. What the run counts, what it fetches and writes,
// and where it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_support.h"
#include "updater/download_run_fixture.h"
#include "updater/test_server.h"

namespace tessel::testing {
namespace {

const std::string standard_list = "tessel-standard.update-ignore";
const std::string custom_list = "tessel-custom.update-ignore";

// Relative names (with "/") and their contents.
using Files = std::map<std::string, std::string>;

// The server with a package of these files on it.
struct ServedPackage {
  explicit ServedPackage(const Files& files) {
    for (const auto& [name, bytes] : files) package.add(name, bytes);
    package.build();
    serve_package(server, package);
  }
  // The package files that the server was asked for, in order.
  std::vector<std::string> file_requests() const {
    std::vector<std::string> targets;
    for (const auto& seen : server.requests())
      if (seen.target != TestServer::manifest_target()) targets.push_back(seen.target);
    return targets;
  }
  bool manifest_requested() const {
    for (const auto& seen : server.requests())
      if (seen.target == TestServer::manifest_target()) return true;
    return false;
  }
  Package package;
  TestServer server;
};

// A MUSHclient folder holding these files and these lists; what it holds.
struct WorkingFolder {
  WorkingFolder(const Files& files, const std::optional<std::string>& standard,
                const std::optional<std::string>& custom) {
    for (const auto& [name, bytes] : files) write(name, bytes);
    if (standard) write(standard_list, *standard);
    if (custom) write(custom_list, *custom);
  }
  void write(const std::string& name, const std::string& bytes) {
    write_file(mush / name, bytes);
    held[name] = bytes;
  }
  const Path& path() const { return mush.path(); }
  MushFolder mush;
  Files held = mush.files();  // what was written, so what should be there
};

const std::string manifest_lines = "Retrieving a snapshot of what files in the latest version look like...\nDone.\n";

std::string counts_line(int new_count, int modified_count) {
  return "Done. " + std::to_string(new_count) + " new files, " + std::to_string(modified_count) + " modified files.\n";
}

// A completed run with these counts, byte for byte but for the hashing bar.
void expect_completed(const ProcessOutput& run, int new_count, int modified_count, const std::string& shown) {
  EXPECT_EQ(run.status, 0) << shown << "\n" << run.err;
  EXPECT_EQ(run.err, "") << shown;
  EXPECT_EQ(without_hashing_bar(run.out),
            retrieval_lines + after_hashing + counts_line(new_count, modified_count) + "Update completed!\n")
      << shown;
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
  std::vector<std::string> fetched;  // in the order of the download list
};

TEST(IgnoreListsRun, DecideWhatIsCountedAndFetched) {
  // A .git file as a linked working tree has it, and a .git folder below.
  const Files package_git{{".git", "gitdir: package\n"}, {"sub/.git/config", "package\n"}, {"a.txt", "same\n"}};
  const Files local_git{{".git", "gitdir: local\n"}, {"sub/.git/config", "local\n"}, {"a.txt", "same\n"}};
  const std::vector<CountCase> cases{
      {"no list: .git entries are compared like any other",
       package_git,
       local_git,
       std::nullopt,
       std::nullopt,
       0,
       2,
       {".git", "sub/.git/config"}},
      // The ignored .git file keeps the placeholder; the .git folder is not
      // entered, so the manifest's file below it is new.
      {"one empty list: the .git file is left alone, the .git folder not entered",
       package_git,
       local_git,
       "",
       std::nullopt,
       1,
       0,
       {"sub/.git/config"}},
      {"worlds/x.mcl names the file below the working folder",
       {{"worlds/x.mcl", "package\n"}, {"worlds/y.mcl", "package\n"}},
       {{"worlds/x.mcl", "local\n"}, {"worlds/y.mcl", "local\n"}},
       "worlds/x.mcl\n",
       std::nullopt,
       0,
       1,
       {"worlds/y.mcl"}},
      {"/worlds: the folder's files are new, a deeper worlds is compared",
       {{"worlds/x.mcl", "package\n"}, {"sub/worlds/z.mcl", "package\n"}},
       {{"worlds/x.mcl", "local\n"}, {"sub/worlds/z.mcl", "local\n"}},
       "/worlds\n",
       std::nullopt,
       1,
       1,
       {"worlds/x.mcl", "sub/worlds/z.mcl"}},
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
       1,
       {"oldworlds/o.mcl", "sub/worlds/z.mcl", "worlds/x.mcl", "docs/worlds"}},
      {"each list keeps what the other excludes",
       {{"a.log", "package\n"}, {"a.txt", "package\n"}},
       {{"a.log", "local\n"}, {"a.txt", "local\n"}},
       "*.log\n",
       "*.txt\n",
       0,
       2,
       {"a.log", "a.txt"}},
      {"ignored where both lists leave it out",
       {{"a.log", "package\n"}, {"a.txt", "package\n"}},
       {{"a.log", "local\n"}, {"a.txt", "local\n"}},
       "*.log\n*.txt\n",
       "*.txt\n",
       0,
       1,
       {"a.log"}},
  };
  for (const auto& c : cases) {
    ServedPackage served(c.package);
    WorkingFolder folder(c.local, c.standard, c.custom);
    auto run = run_updater(served.server, folder.path());
    expect_completed(run, c.new_count, c.modified_count, c.name);
    std::vector<std::string> targets;
    Files expected = folder.held;
    for (const auto& name : c.fetched) {
      targets.push_back(TestServer::file_target(name));
      expected[name] = c.package.at(name);
    }
    EXPECT_EQ(served.file_requests(), targets) << c.name;
    // The fetched files hold the package's bytes; every other file, ignored
    // ones included, is as it was.
    EXPECT_EQ(folder.mush.files(), expected) << c.name;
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
    ServedPackage served(Files{{"a.log", "package\n"}});
    WorkingFolder folder(Files{{"a.log", "local\n"}}, std::nullopt, std::nullopt);
    if (c.folder)
      std::filesystem::create_directories(folder.mush / standard_list);
    else
      folder.write(standard_list, c.content);
    auto run = run_updater(served.server, folder.path());
    expect_ended_by_lists(run, c.error_text, c.name);
    EXPECT_TRUE(served.manifest_requested()) << c.name;
    EXPECT_EQ(served.file_requests(), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(folder.mush.files(), folder.held) << c.name;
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
    ServedPackage served(Files{{"a.log", "same\n"}});
    WorkingFolder folder(Files{{"a.log", "same\n"}, {"locked/inside.txt", "x\n"}}, kept ? "*.log\n" : "locked/\n",
                         std::nullopt);
    UnlistableFolder locked(folder.mush / "locked");
    ASSERT_TRUE(locked.unlistable());
    auto run = run_updater(served.server, folder.path(), {}, unprivileged);
    if (kept)
      expect_ended_by_lists(run, error, shown);
    else
      expect_completed(run, 0, 0, shown);
    EXPECT_EQ(served.file_requests(), std::vector<std::string>{}) << shown;
  }
}

}  // namespace
}  // namespace tessel::testing
