// Whole working folders through the ignored set and the tree hashing, in a
// real process (ignored_set_probe): what is ignored, what the snapshot holds
// for it, and how a list that cannot be read or a folder that cannot be
// listed ends the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "tree/tree_types.h"

namespace tessel {
namespace {

using testing::ScratchFolder;
using testing::write_file;

// The two names repeat ignore_list_names from the header as plain text, so a list renamed there
// makes these tests fail until it is renamed here as well.
const std::string standard_list = "tessel-standard.update-ignore";
const std::string custom_list = "tessel-custom.update-ignore";

// What one run of the probe left behind, split into its parts. finished tells whether the listing
// was printed at all; while it is false, ignored and map are empty because nothing was parsed, not
// because the folder had nothing to show.
struct Probed {
  int status = -1;
  bool finished = false;
  IgnoredSet ignored;
  LocalSnapshot map;
  std::string out;
  std::string err;
};

// Runs ignored_set_probe on the folder as a process of its own and parses the listing it prints
// after the hashing. The working directory is the folder's parent, so the folder is found through
// the argument alone.
Probed probe(const Path& folder) {
  testing::RunOptions options;
  // Root may list folders whatever their permissions say, so the probe gives up its privileges
  // where it can; otherwise the locked folder below would not be refused.
  options.unprivileged = testing::can_run_unprivileged();
  // Set for each run, so that the backtrace note expect_failure looks for does not depend on the
  // environment the tests are started from.
  options.environment["TESSEL_BACKTRACE"] = "";
  auto run = testing::run_captured(testing::sibling_program("ignored_set_probe"), {path_to_utf8(folder)},
                                   folder.parent_path(), options);
  Probed probed;
  probed.status = run.status;
  probed.out = run.out;
  probed.err = run.err;
  const std::string marker = "\nignored:\n";
  std::size_t at = run.out.find(marker);
  // Without the marker the run ended before the listing. The status and both streams are still
  // handed back for the caller to check.
  if (at == std::string::npos) return probed;
  probed.finished = true;
  bool in_map = false;
  // Each line has to end in a line feed, as the probe writes them, because the next one is taken
  // to start at end + 1.
  for (std::size_t line = at + marker.size(); line < run.out.size();) {
    std::size_t end = run.out.find('\n', line);
    std::string text = run.out.substr(line, end - line);
    line = end + 1;
    // The line "map:" switches from the ignored names to the snapshot's entries; it belongs to
    // neither.
    if (text == "map:") {
      in_map = true;
    } else if (in_map) {
      // The name stands before the first tab and the digest text after it.
      std::size_t tab = text.find('\t');
      probed.map.emplace(text.substr(0, tab), text.substr(tab + 1));
    } else {
      probed.ignored.insert(text);
    }
  }
  return probed;
}

// The added "/" keeps the match to whole components: "worlds/x.mcl" is below "worlds", while
// "oldworlds/z.mcl" is not, and neither is "worlds" itself.
bool below(const std::string& name, const std::string& folder) { return name.starts_with(folder + "/"); }

// Every file of the folder is in the snapshot with its digest, with the
// placeholder when it is ignored, or not at all when a folder above it is.
void expect_snapshot_follows(const Probed& probed, const std::vector<std::string>& files, const std::string& shown) {
  // The case of an ignored folder above the file has to come first: such a file is not in the
  // ignored set by its own name, so the last branch would demand a digest for it.
  for (const auto& file : files) {
    bool under_ignored = false;
    for (const auto& name : probed.ignored) under_ignored = under_ignored || below(file, name);
    if (under_ignored) {
      EXPECT_EQ(probed.map.count(file), 0u) << shown << ": " << file;
    } else if (probed.ignored.count(file)) {
      // A missing entry is compared as an empty text, so it shows up as a failed expectation
      // instead of an exception from at().
      EXPECT_EQ(probed.map.count(file) ? probed.map.at(file) : "", placeholder_digest) << shown << ": " << file;
    } else {
      // ASSERT, because the at() calls that follow would throw without the entry. It leaves this
      // helper only; the calling test goes on.
      ASSERT_EQ(probed.map.count(file), 1u) << shown << ": " << file;
      EXPECT_EQ(probed.map.at(file).size(), 128u) << shown << ": " << file;
      EXPECT_NE(probed.map.at(file), placeholder_digest) << shown << ": " << file;
    }
  }
}

// The names are picked as near misses for the patterns below. "worlds" is a folder at the top and
// under sub, the end of "oldworlds", and a plain file in docs that "worlds/" must not take;
// "changelog" and "catalog" end in "log" without a dot.
const std::vector<std::string> tree_files = {
    "a.log",        "a.txt",        "keep.txt",        "changelog",     "catalog",       "readme",
    "worlds/x.mcl", "worlds/y.mcl", "oldworlds/z.mcl", "data/d.txt",    "data/keep.txt", "sub/worlds/w.mcl",
    "sub/b.log",    "docs/worlds",  ".git/config",     "sub/.git/HEAD",
};

// One working folder and what should be ignored in it. A list that is nullopt is not written at
// all, whereas an empty string makes an empty file, and the two differ: one empty list is enough
// to have the .git folders ignored.
struct FolderCase {
  std::string name;
  std::optional<std::string> standard;  // the lists' contents, when they exist
  std::optional<std::string> custom;
  IgnoredSet ignored;
  std::vector<std::string> extra_files = {};
};

// Builds the same tree for each case, adds the case's lists, and checks the ignored set exactly,
// then the snapshot against the set the probe reported.
TEST(IgnoredSet, WorkingFoldersByTheirLists) {
  // No list names these folders, yet they are expected as soon as one list exists. Cases that
  // ignore the whole of sub name ".git" alone, since nothing below an ignored folder is listed
  // separately.
  const IgnoredSet git = {".git", "sub/.git"};
  auto with_git = [&](IgnoredSet names) {
    names.insert(git.begin(), git.end());
    return names;
  };
  // With two lists a name is ignored only if both leave it out: "*.log, *.txt" with "*.txt,
  // readme" ignores the .txt files, while a.log is kept by the custom list and readme by the
  // standard one. Lines with "!" are not expected to work as exceptions: "*.txt" then "!keep.txt"
  // ignores keep.txt and data/keep.txt but not a.txt. In the byte-order mark case the first line
  // matches only the file whose name starts with the same bytes, so a.log stays kept.
  std::vector<FolderCase> cases{
      {"no list: not even .git", std::nullopt, std::nullopt, {}},
      {"one empty list", "", std::nullopt, git},
      {"blank and invalid lines only", " \n\t\r\n***\na**\n", std::nullopt, git},
      {"an empty custom list keeps what the standard one excludes", "*.log\n", "", git},
      {"each list keeps what the other excludes", "*.log\n", "*.txt\n", git},
      {"ignored only where both lists leave it out", "*.log\n*.txt\n", "*.txt\nreadme\n",
       with_git({"a.txt", "keep.txt", "data/d.txt", "data/keep.txt"})},
      {"worlds/", "worlds/\n", std::nullopt, with_git({"worlds", "oldworlds", "sub/worlds"})},
      {"/worlds", "/worlds\n", std::nullopt, with_git({"worlds"})},
      {"worlds/x.mcl", "worlds/x.mcl\n", std::nullopt, with_git({"worlds/x.mcl"})},
      {"log", "log\n", std::nullopt, with_git({"a.log", "catalog", "changelog", "sub/b.log"})},
      {"*.LOG", "*.LOG\n", std::nullopt, with_git({"a.log", "sub/b.log"})},
      {"*.txt then !keep.txt", "*.txt\n!keep.txt\n", std::nullopt, with_git({"keep.txt", "data/keep.txt"})},
      {"!data/ after *", "*\n!data/\n", std::nullopt, with_git({"data"})},
      {"/ alone", "/\n", std::nullopt, {".git", "data", "docs", "oldworlds", "sub", "worlds"}},
      {"* alone",
       "*\n",
       std::nullopt,
       {".git", "a.log", "a.txt", "catalog", "changelog", "data", "docs", "keep.txt", "oldworlds", "readme", "sub",
        "worlds", standard_list}},
      {"! alone", "!\n", std::nullopt, git},
      {"invalid lines dropped, the rest work", "***\r\na**\r\n*.log\r\n", std::nullopt,
       with_git({"a.log", "sub/b.log"})},
      {"a byte-order mark stays part of the first line",
       "\xEF\xBB\xBF*.log\n*.txt\n",
       std::nullopt,
       with_git({"\xEF\xBB\xBF"
                 "bom.log",
                 "a.txt", "keep.txt", "data/d.txt", "data/keep.txt"}),
       {"\xEF\xBB\xBF"
        "bom.log"}},
  };
#ifndef _WIN32
  // Where letter case tells names apart, ".GIT" is a name like any other.
  cases.push_back({".GIT is not .git", "", std::nullopt, git, {".GIT/x"}});
#endif
  for (const auto& c : cases) {
    ScratchFolder scratch;
    Path folder = scratch / "mush";
    std::vector<std::string> files = tree_files;
    files.insert(files.end(), c.extra_files.begin(), c.extra_files.end());
    // Each file holds its own name, so no two files of a case have the same contents.
    for (const auto& file : files) write_file(join_path(folder, file), file + "\n");
    if (c.standard) write_file(join_path(folder, standard_list), *c.standard);
    if (c.custom) write_file(join_path(folder, custom_list), *c.custom);
    Probed probed = probe(folder);
    EXPECT_EQ(probed.status, 0) << c.name << "\n" << probed.err;
    // Without the listing the comparisons below would run on empty sets. This ASSERT ends the
    // whole test, so the cases after it are not run.
    ASSERT_TRUE(probed.finished) << c.name << "\n" << probed.err;
    EXPECT_EQ(probed.ignored, c.ignored) << c.name;
    // Covers the cases with invalid lines too: they are dropped without a word on standard error.
    EXPECT_EQ(probed.err, "") << c.name;
    // files leaves out the lists themselves, so what the snapshot holds for them is not checked
    // here.
    expect_snapshot_follows(probed, files, c.name);
  }
}

// The fixture's working folder lists "*.log" and holds links back to itself
// (made natively, see ignore_fixture.sh): both walks end, and neither enters
// them again.
TEST(IgnoredSet, FolderLinksToTheWorkingFolderAreNotEnteredAgain) {
  // The folder is made outside this test, so its contents are known only through the names
  // expected here.
  Probed probed = probe(path_from_utf8(TESSEL_IGNORE_FIXTURE_FOLDER));
  EXPECT_EQ(probed.status, 0) << probed.err;
  ASSERT_TRUE(probed.finished) << probed.err;
  IgnoredSet expected = {"a.log", "sub/b.log"};
#ifndef _WIN32
  expected.insert("dangling");  // no list keeps what cannot be read; Wine does not list it
#endif
  EXPECT_EQ(probed.ignored, expected);
  EXPECT_EQ(probed.map.count("a.txt"), 1u);
  // An ignored file is still an entry of the snapshot, while a path through the link, such as
  // back/a.txt, must not be one.
  EXPECT_EQ(probed.map.count("a.log"), 1u);
  EXPECT_EQ(probed.map.count("back/a.txt"), 0u);
  // The tree hashing follows links and reports the loops itself.
  EXPECT_NE(probed.err.find("Symlink loop detected at back\n"), std::string::npos) << probed.err;
  EXPECT_NE(probed.err.find("Symlink loop detected at sub/up\n"), std::string::npos) << probed.err;
}

// The quote opened before the text is left open, so that a caller can give just the beginning of
// the failure text, or nothing, and still match the start of the report.
std::string report_start(const std::string& failure_text) {
  return "thread 'main' panicked at 'a result that had to succeed was an error: " + failure_text;
}

// Checks a run that ended in an unexpected failure: exit status 101, nothing on standard output,
// and a report that standard error begins with. An empty text_start checks only the fixed opening
// of that report.
void expect_failure(const Probed& probed, const std::string& text_start, const std::string& shown) {
  EXPECT_EQ(probed.status, 101) << shown;
  EXPECT_FALSE(probed.finished) << shown;
  EXPECT_EQ(probed.out, "") << shown;  // nothing hashed: the run ends before
  // rfind with position 0 can match at the very start only, so output printed ahead of the report
  // fails this.
  EXPECT_EQ(probed.err.rfind(report_start(text_start), 0), 0u) << shown << "\n" << probed.err;
  EXPECT_NE(probed.err.find("\nnote: Run with `TESSEL_BACKTRACE=1` environment variable to display a backtrace.\n"),
            std::string::npos)
      << shown << "\n"
      << probed.err;
}

TEST(IgnoredSet, ListsThatCannotBeReadEndTheRun) {
  {
    // The byte FF never occurs in UTF-8, so decoding fails at the first byte of this list. Its
    // length is given as 14, two bytes for the mark and two for each of six characters, because
    // the string would otherwise end at the first zero byte.
    ScratchFolder scratch;
    Path folder = scratch / "mush";
    write_file(join_path(folder, "a.log"), "a\n");
    // "*.log" in UTF-16 with its byte-order mark.
    write_file(join_path(folder, custom_list), std::string("\xFF\xFE*\0.\0l\0o\0g\0\n\0", 14));
    expect_failure(probe(folder), "stream did not contain valid UTF-8', ", "UTF-16 list");
  }
  {
    ScratchFolder scratch;
    Path folder = scratch / "mush";
    // A folder under a list's name counts as a list that exists, so the run has to fail on reading
    // it instead of passing over it.
    std::filesystem::create_directories(join_path(folder, standard_list));
    write_file(join_path(folder, "a.log"), "a\n");
#ifdef _WIN32
    const std::string error = "(os error 5)', ";  // access denied
#else
    const std::string error = "Is a directory (os error 21)', ";
#endif
    Probed probed = probe(folder);
    // The text is left open here because it differs between systems; the error code is looked for
    // separately below.
    expect_failure(probed, "", "folder bearing a list's name");
    EXPECT_NE(probed.err.find(error), std::string::npos) << probed.err;
  }
}

// The same unlistable folder under two lists. With "*.log" the folder locked is kept, so the walk
// has to list it and the run fails; with "locked/" it is ignored and never opened, so the run
// succeeds.
TEST(IgnoredSet, UnlistableFolderEndsTheRunOnlyWhenAListKeepsIt) {
#ifndef _WIN32
  if (!testing::can_run_unprivileged()) GTEST_SKIP() << "needs root to run the probe as an unprivileged user";
  const std::string error = "Permission denied (os error 13)', ";
#else
  const std::string error = "(os error 32)', ";  // a sharing violation
#endif
  for (bool kept : {true, false}) {
    ScratchFolder scratch;
    Path folder = scratch / "mush";
    write_file(join_path(folder, "a.log"), "a\n");
    write_file(join_path(folder, "locked/inside.txt"), "x\n");
    write_file(join_path(folder, standard_list), kept ? "*.log\n" : "locked/\n");
    // Comes after the files are written, as one of them lies inside the folder. Being declared
    // after scratch, it is also destroyed before it.
    testing::UnlistableFolder locked(join_path(folder, "locked"));
    ASSERT_TRUE(locked.unlistable());
    Probed probed = probe(folder);
    if (kept) {
      expect_failure(probed, "", "kept");
      EXPECT_NE(probed.err.find(error), std::string::npos) << probed.err;
    } else {
      EXPECT_EQ(probed.status, 0) << probed.err;
      // The set holds this name alone, as the folder has no .git and a.log is kept by this list.
      EXPECT_EQ(probed.ignored, (IgnoredSet{"locked"}));
      EXPECT_EQ(probed.err, "");
      EXPECT_EQ(probed.map.count("a.log"), 1u);
    }
  }
}

}  // namespace
}  // namespace tessel
