// The tree hashing in a real process (hash_tree_probe): what it writes on
// both streams, the map it gives and its exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "tree/hashing_bar.h"
#include "tree/tree_types.h"

namespace tessel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScratchFolder;
using ::testing::UnorderedElementsAreArray;
using testing::write_file;

const DigestText empty_digest =
    "786A02F742015903C6C6FD852552D272912F4740E15847618A86E217F71F5419D25E1031AFEE585313896444934EB04B903A685B1448B755D5"
    "6F"
    "701AFE9BE2CE";
const DigestText top_digest =  // "top\n"
    "16699050BDC98CEE0489BBB84B0DEA3E1A784C0DB53C7967088EF373F3EA8FB2DBE993FCA4AB3AF974E23D4ADBF91B1695C6650922420D9177"
    "1D"
    "5FE2D0AC39BA";
const DigestText x_digest =  // "x\n"
    "11216A131F9F4C8BA8DBEBA037C45EEDC7A0132043CB48A97860A9A1922DCF531B31D140A47A8F06A2664B76CC7AFF6203CB4EB863D79D1BB5"
    "20"
    "A7AC0D695924";

struct Hashed {
  int status = -1;
  std::string bar;  // standard output up to the listing of the map
  LocalSnapshot map;
  bool has_map = false;
  std::string err;
};

// Runs the tree hashing over root. Where the test makes entries unreadable
// through their permissions (POSIX), the run is unprivileged, since root
// reads everything.
Hashed hash_in_process(const Path& root, const std::vector<std::string>& ignored = {}) {
  std::vector<std::string> args{path_to_utf8(root)};
  args.insert(args.end(), ignored.begin(), ignored.end());
  testing::RunOptions options;
  options.unprivileged = testing::can_run_unprivileged();
  options.environment["TESSEL_BACKTRACE"] = "";  // the report's note line, whatever the caller's setting
  auto run = testing::run_captured(testing::sibling_program("hash_tree_probe"), args, root.parent_path(), options);
  Hashed hashed;
  hashed.status = run.status;
  hashed.err = run.err;
  const std::string marker = "\nmap:\n";
  std::size_t at = run.out.find(marker);
  hashed.bar = run.out.substr(0, at);
  if (at == std::string::npos) return hashed;
  hashed.has_map = true;
  std::size_t line = at + marker.size();
  while (line < run.out.size()) {
    std::size_t end = run.out.find('\n', line);
    std::string text = run.out.substr(line, end - line);
    std::size_t tab = text.find('\t');
    hashed.map.emplace(text.substr(0, tab), text.substr(tab + 1));
    line = end + 1;
  }
  return hashed;
}

// Makes entries unreadable for the child: on Windows by holding them open
// without sharing (Wine lets root read everything else), on POSIX by their
// permissions, together with the unprivileged run above.
class Unreadable {
 public:
  explicit Unreadable(const std::vector<Path>& paths, bool set_permissions = true) {
    for (const Path& path : paths) {
#ifdef _WIN32
      (void)set_permissions;
      holds_.push_back(std::make_unique<testing::ExclusiveHold>(path));
      EXPECT_TRUE(holds_.back()->exclusive()) << path_to_utf8(path);
#else
      if (set_permissions) std::filesystem::permissions(path, std::filesystem::perms::none);
#endif
    }
  }

 private:
  std::vector<std::unique_ptr<testing::ExclusiveHold>> holds_;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The drawings of the bar, each without its carriage return.
std::vector<std::string> drawings_of(const std::string& bar) {
  std::vector<std::string> drawings;
  std::size_t start = 0;
  while ((start = bar.find('\r', start)) != std::string::npos) {
    std::size_t end = bar.find('\r', start + 1);
    drawings.push_back(bar.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    start = start + 1;
  }
  return drawings;
}

// The tree that hashing_fixture.sh makes natively before these tests.
Path fixture_tree() { return path_from_utf8(TESSEL_HASHING_FIXTURE_TREE); }
const std::string deep = "deep/1/2/3/4/5/6/7/8/9";

TEST(HashTree, FixtureTreeFollowsLinksKeepsTheDepthLimitAndSkipsIgnoredEntries) {
  Path root = fixture_tree();
  // The fixture's modes make these unreadable for the unprivileged run; on
  // Windows they are held open without sharing.
  Unreadable unreadable({join_path(root, deep + "/locked11"), join_path(root, "unlisted"),
                         join_path(root, "skip/noread"), join_path(root, "secret.txt")},
                        false);
  Hashed hashed = hash_in_process(root, {"skip", "secret.txt", "ignloop"});
  ASSERT_EQ(hashed.status, 0) << hashed.err;
  ASSERT_TRUE(hashed.has_map);
  LocalSnapshot expected = {
      {"top.txt", top_digest},
      {"empty", empty_digest},
      {"a/b/x.txt", x_digest},
      {"linked/b/x.txt", x_digest},  // through the link, under its name
      {"filelink", top_digest},
      {deep + "/f11.txt", x_digest},       // 11 components; the 12-component files are absent
      {"secret.txt", placeholder_digest},  // ignored: never opened though unreadable
  };
  EXPECT_EQ(hashed.map, expected);

  // One line per problem, in the order the system lists entries, then one
  // line feed. Not reported: the ignored folder's contents (a loop and an
  // unlistable folder among them) and the unlistable folder at depth 11.
  std::vector<std::string> problems = {
      "Symlink loop detected at a/b/up",      "Symlink loop detected at a/toroot",
      "Symlink loop detected at linked/b/up", "Symlink loop detected at linked/toroot",
      "Symlink loop detected at unlisted",    "Symlink loop detected at ignloop",
  };
#ifndef _WIN32
  // Wine lists neither a dangling link nor a link to itself, so these cases
  // exist on POSIX only.
  problems.push_back("Symlink loop detected at dangling");
  problems.push_back("Symlink loop detected at selfloop");
#endif
  ASSERT_GE(hashed.err.size(), 2u);
  EXPECT_EQ(hashed.err.substr(hashed.err.size() - 2), "\n\n");
  std::vector<std::string> lines = lines_of(hashed.err.substr(0, hashed.err.size() - 2));
  EXPECT_THAT(lines, UnorderedElementsAreArray(problems));
}

TEST(HashTree, BarCountsTheJobsInKeyOrderThenClearsItsLine) {
  Path root = fixture_tree();
  Unreadable unreadable({join_path(root, "unlisted")}, false);
  Hashed hashed = hash_in_process(root, {"skip", "secret.txt", "ignloop"});
  ASSERT_EQ(hashed.status, 0) << hashed.err;
  const std::vector<std::string> keys = {"a/b/x.txt", deep + "/f11.txt", "empty",
                                         "filelink",  "linked/b/x.txt",  "top.txt"};
  const char ticks[] = {'|', '/', '-', '\\'};
  std::vector<std::string> drawings = drawings_of(hashed.bar);
  ASSERT_EQ(drawings.size(), keys.size() + 2);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string prefix = keys[i] + " " + std::to_string(i + 1) + " / 6 " + ticks[i % 4] + " [";
    EXPECT_EQ(drawings[i].substr(0, prefix.size()), prefix);
    EXPECT_EQ(drawings[i].size(), 80u);
  }
  std::string final_prefix = "top.txt 6 / 6 ";
  std::string suffix = " 100.00 % ";
  std::size_t cells = 80 - (final_prefix.size() + suffix.size() + 3);
  EXPECT_EQ(drawings[keys.size()], final_prefix + "[" + std::string(cells, '=') + "]" + suffix + " ");
  EXPECT_EQ(drawings[keys.size() + 1], std::string(80, ' '));
}

TEST(HashTree, EmptyRootDrawsOnceAndClears) {
  ScratchFolder folder;
  Path root = folder / "root";
  std::filesystem::create_directory(root);
  Hashed hashed = hash_in_process(root);
  EXPECT_EQ(hashed.status, 0);
  EXPECT_EQ(hashed.bar, "\r0 / 0  0.00 % " + std::string(66, ' ') + "\r" + std::string(80, ' '));
  EXPECT_TRUE(hashed.has_map);
  EXPECT_TRUE(hashed.map.empty());
  EXPECT_EQ(hashed.err, "");
}

TEST(HashTree, RootThatIsAFileGivesTheEmptyName) {
  ScratchFolder folder;
  write_file(folder / "single", "top\n");
  Hashed hashed = hash_in_process(folder / "single");
  EXPECT_EQ(hashed.status, 0) << hashed.err;
  EXPECT_EQ(hashed.map, (LocalSnapshot{{"", top_digest}}));
}

TEST(HashTree, RootThatCannotBeListedOrIsMissingIsOneProblemWithTheEmptyName) {
  ScratchFolder folder;
  Path root = folder / "root";
  std::filesystem::create_directory(root);
  write_file(root / "never-read", "x\n");
  {
    Unreadable unreadable({root});
    Hashed hashed = hash_in_process(root);
    EXPECT_EQ(hashed.status, 0) << hashed.err;
    EXPECT_TRUE(hashed.has_map);
    EXPECT_TRUE(hashed.map.empty());
    EXPECT_EQ(hashed.err, "Symlink loop detected at \n\n");
  }
  Hashed missing = hash_in_process(folder / "absent");
  EXPECT_EQ(missing.status, 0) << missing.err;
  EXPECT_TRUE(missing.map.empty());
  EXPECT_EQ(missing.err, "Symlink loop detected at \n\n");
}

TEST(HashTree, UnreadableFileIsReportedOnceByItsWorkerAndEndsTheRun) {
  ScratchFolder folder;
  Path root = folder / "root";
  std::filesystem::create_directory(root);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) write_file(root / name, "x\n");
  Unreadable unreadable({root / "b.txt"});
  Hashed hashed = hash_in_process(root);
  EXPECT_EQ(hashed.status, 101);
  EXPECT_FALSE(hashed.has_map);
#ifdef _WIN32
  const std::string error = "Os { code: 32, kind: Other, message: ";  // a sharing violation
#else
  const std::string error = "Os { code: 13, kind: PermissionDenied, message: ";
#endif
  std::vector<std::string> lines = lines_of(hashed.err);
  ASSERT_EQ(lines.size(), 2u) << hashed.err;
  EXPECT_THAT(lines[0],
              HasSubstr("thread '<unnamed>' panicked at 'a result that had to succeed was an error: " + error));
  EXPECT_EQ(lines[1] + "\n", "note: Run with `TESSEL_BACKTRACE=1` for a backtrace.\n");
  // The bar got as far as the failed file in key order.
  EXPECT_THAT(hashed.bar, HasSubstr("\rb.txt 2 / 3 / ["));
  EXPECT_THAT(hashed.bar, Not(HasSubstr("c.txt 3 / 3")));
}

TEST(HashTree, IgnoredFolderContributesNothingAndIgnoredFileIsNeverOpened) {
  ScratchFolder folder;
  Path root = folder / "root";
  std::filesystem::create_directories(root / "skip" / "deeper");
  write_file(root / "skip" / "deeper" / "x", "x\n");
  write_file(root / "locked", "x\n");
  write_file(root / "kept", "x\n");
  Unreadable unreadable({root / "skip", root / "locked"});
  Hashed hashed = hash_in_process(root, {"skip", "locked", "not-there"});
  EXPECT_EQ(hashed.status, 0) << hashed.err;
  EXPECT_EQ(hashed.map, (LocalSnapshot{{"kept", x_digest}, {"locked", placeholder_digest}}));
  EXPECT_EQ(hashed.err, "");
}

#ifndef _WIN32
// POSIX only: Windows names are UTF-16, and Wine turns what the host cannot
// show into valid text, so a name that is not valid text is made here.
TEST(HashTree, NameThatIsNotValidTextIsAMissingValue) {
  ScratchFolder folder;
  Path root = folder / "root";
  std::filesystem::create_directory(root);
  write_file(root / std::string("bad\xFF"), "x\n");
  Hashed hashed = hash_in_process(root);
  EXPECT_EQ(hashed.status, 101);
  EXPECT_THAT(hashed.err, HasSubstr("thread 'main' panicked at 'a value that had to be present was absent'"));
}

// POSIX only: the file size limit that makes the second drawing fail.
TEST(HashTree, BarThatCannotBeWrittenEndsTheRun) {
  ScratchFolder folder;
  Path root = folder / "root";
  std::filesystem::create_directory(root);
  for (const char* name : {"a", "b", "c"}) write_file(root / name, "x\n");
  testing::RunOptions options;
  options.file_size_limit = 100;  // room for the first drawing only
  auto run =
      testing::run_captured(testing::sibling_program("hash_tree_probe"), {path_to_utf8(root)}, folder.path(), options);
  EXPECT_EQ(run.status, 101);
  EXPECT_THAT(run.err, HasSubstr("thread 'main' panicked at 'write() fail'"));
}

// POSIX only, like the one above: a problem line that cannot be written ends
// the run (its report cannot be written either; the status tells).
TEST(HashTree, ProblemLineThatCannotBeWrittenEndsTheRun) {
  ScratchFolder folder;
  Path root = folder / "root";
  std::filesystem::create_directory(root);
  std::filesystem::create_symlink("nowhere", root / "a-dangling-link-with-a-long-name");
  testing::RunOptions options;
  options.file_size_limit = 10;
  auto run = testing::run_captured(testing::sibling_program("hash_tree_probe"), {path_to_utf8(root)}, folder.path(),
                                   options);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Symlink lo");
}
#endif

}  // namespace
}  // namespace tessel
