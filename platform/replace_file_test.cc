/*
 * Checks file replacement with real files in scratch folders. Some tests call replace_file as a
 * whole; others drive FileReplacement by hand, so that they can look at the disk between the
 * writing and the move. They compare the target's content, the list of names in the folder, which
 * would show a temporary file left behind, and the step that a failure reports. Cases that need
 * symbolic links or a file held open exclusively are limited to the systems they are meant for.
 */
#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/test_support.h"

namespace tessel {
namespace {

// The names are sorted because directory_iterator gives them in no set order, while the tests
// compare with a fixed list.
std::vector<std::string> names_in(const Path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(path_to_utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, TemporaryFileLiesBesideTheTarget) {
  testing::ScratchFolder folder;
  // Nothing was created at this path: without a link at the target, the result follows from the
  // path's text alone.
  EXPECT_EQ(temporary_path_for(folder / "sub/tessel.ver"), folder / "sub/tessel.ver.tessel-tmp");
}

TEST(ReplaceFile, WholeTextReplacesOrCreates) {
  for (bool existing : {true, false}) {
    testing::ScratchFolder folder;
    // The old text is longer than the new one, so a target that was overwritten without being cut
    // short would show.
    if (existing) testing::write_file(folder / "target", "old content that is longer");
    ASSERT_TRUE(replace_file(folder / "target", "new").has_value()) << existing;
    EXPECT_EQ(testing::read_file(folder / "target"), "new") << existing;
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"target"}) << existing;
  }
}

TEST(ReplaceFile, PiecesReachTheTargetOnlyAtCommit) {
  testing::ScratchFolder folder;
  testing::write_file(folder / "target", "old");
  auto replacement = FileReplacement::begin(folder / "target");
  ASSERT_TRUE(replacement.has_value());
  EXPECT_EQ(replacement->temporary(), folder / "target.tessel-tmp");
  std::string big(100000, 'x');
  // The empty piece must count as written too; the target ends up with 6 + 100000 bytes.
  for (std::string_view piece : {std::string_view("first "), std::string_view(big), std::string_view("")})
    ASSERT_TRUE(replacement->write(piece).has_value());
  EXPECT_EQ(testing::read_file(folder / "target"), "old");
  ASSERT_TRUE(replacement->commit().has_value());
  EXPECT_EQ(testing::read_file(folder / "target"), "first " + big);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"target"});
}

// A user's own file that merely looks temporary ("target.tmp") is no
// leftover of ours and stays as it is.
TEST(ReplaceFile, AUsersTmpFileBesideTheTargetStays) {
  testing::ScratchFolder folder;
  testing::write_file(folder / "target", "old");
  testing::write_file(folder / "target.tmp", "the user's own");
  ASSERT_TRUE(replace_file(folder / "target", "new").has_value());
  EXPECT_EQ(testing::read_file(folder / "target"), "new");
  EXPECT_EQ(testing::read_file(folder / "target.tmp"), "the user's own");
}

// Finishing the writing first puts the whole content on disk in the
// temporary file and takes no more writes; the target still waits for commit,
// and an abandon then still leaves no trace.
TEST(ReplaceFile, FinishedWritingWaitsForTheMove) {
  for (bool commit : {true, false}) {
    testing::ScratchFolder folder;
    testing::write_file(folder / "target", "old");
    auto replacement = FileReplacement::begin(folder / "target");
    ASSERT_TRUE(replacement.has_value());
    ASSERT_TRUE(replacement->write("new").has_value());
    ASSERT_TRUE(replacement->finish_writing().has_value());
    // The file can be read back whole at its temporary name, although the replacement is still
    // under way.
    EXPECT_EQ(testing::read_file(folder / "target.tessel-tmp"), "new");
    EXPECT_EQ(testing::read_file(folder / "target"), "old");
    if (commit) {
      // Only the move is left to do here: finish_writing finds the file already closed and returns
      // at once.
      ASSERT_TRUE(replacement->commit().has_value());
      EXPECT_EQ(testing::read_file(folder / "target"), "new");
    } else {
      replacement->abandon();
      EXPECT_EQ(testing::read_file(folder / "target"), "old");
    }
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"target"}) << commit;
  }
  // This part starts without a target, so at the end neither the target nor the temporary file may
  // exist.
  testing::ScratchFolder folder;
  auto replacement = FileReplacement::begin(folder / "target");
  ASSERT_TRUE(replacement.has_value());
  ASSERT_TRUE(replacement->finish_writing().has_value());
  // The write is refused because the file is closed. That failure also abandons the replacement,
  // so the finished temporary file is removed.
  auto late = replacement->write("late");
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().step, ReplaceStep::write);
  EXPECT_FALSE(std::filesystem::exists(folder / "target"));
  EXPECT_FALSE(std::filesystem::exists(folder / "target.tessel-tmp"));
}

TEST(ReplaceFile, UncommittedReplacementLeavesNoTrace) {
  for (bool explicit_abandon : {true, false}) {
    testing::ScratchFolder folder;
    testing::write_file(folder / "target", "old");
    {
      // The object lives in an inner block so that its destructor has run before the folder is
      // checked. In the second round that destructor alone does the cleaning up.
      auto replacement = FileReplacement::begin(folder / "target");
      ASSERT_TRUE(replacement.has_value());
      ASSERT_TRUE(replacement->write("new").has_value());
      if (explicit_abandon) {
        replacement->abandon();
        // abandon has cleared the active flag, so commit stops in finish_writing and does not
        // reach the rename.
        EXPECT_FALSE(replacement->commit().has_value());
      }
    }
    EXPECT_EQ(testing::read_file(folder / "target"), "old") << explicit_abandon;
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"target"}) << explicit_abandon;
  }
}

// What a run that ended before its move left at the temporary name: its own
// file is replaced, anything else stays and is named in the failure.
TEST(ReplaceFile, LeftoverAtTheTemporaryName) {
  struct Case {
    std::string name;
    bool replaced;
  };
  std::vector<Case> cases{{"file", true}, {"folder", false}};
#ifndef _WIN32
  // Creating a symbolic link can need a special privilege on Windows.
  cases.push_back({"link", false});
#endif
  for (const auto& c : cases) {
    testing::ScratchFolder folder;
    testing::write_file(folder / "target", "old");
    testing::write_file(folder / "elsewhere", "someone's file");
    if (c.name == "file") testing::write_file(folder / "target.tessel-tmp", "half a stamp from before");
    // The file inside makes the temporary name a folder, and one that is not empty.
    if (c.name == "folder") testing::write_file(folder / "target.tessel-tmp/inner", "kept");
    if (c.name == "link") std::filesystem::create_symlink(folder / "elsewhere", folder / "target.tessel-tmp");
    auto replaced = replace_file(folder / "target", "new");
    // In the link case this shows that the new text was not written through the link.
    EXPECT_EQ(testing::read_file(folder / "elsewhere"), "someone's file") << c.name;
    if (c.replaced) {
      EXPECT_TRUE(replaced.has_value()) << c.name;
      EXPECT_EQ(testing::read_file(folder / "target"), "new") << c.name;
      EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"elsewhere", "target"})) << c.name;
      continue;
    }
    ASSERT_FALSE(replaced.has_value()) << c.name;
    EXPECT_EQ(replaced.error().step, ReplaceStep::leftover) << c.name;
    EXPECT_EQ(replaced.error().temporary, folder / "target.tessel-tmp") << c.name;
    EXPECT_EQ(testing::read_file(folder / "target"), "old") << c.name;
    // symlink_status looks at the link itself, so the check does not depend on where the link
    // leads.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(folder / "target.tessel-tmp"))) << c.name;
  }
}

TEST(ReplaceFile, LeftoverRemovalTakesOnlyAPlainFile) {
  testing::ScratchFolder folder;
  testing::write_file(folder / "a.tessel-tmp", "left over");
  testing::write_file(folder / "b.tessel-tmp/inner", "kept");
  // At the temporary names, "a" has a plain file, "b" a folder and "c" nothing. All three calls
  // succeed, since only a removal that fails is an error.
  for (const char* target : {"a", "b", "c"}) EXPECT_TRUE(remove_leftover_temporary(folder / target).has_value());
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"b.tessel-tmp"});
}

TEST(ReplaceFile, FailedStepsLeaveTheTargetAndNoTemporaryFile) {
  struct Case {
    std::string name;
    ReplaceStep step;
    bool native_only = false;
    bool wine_only = false;
  };
  // The missing folder stops begin before anything is written. The other two cases get through the
  // writing and fail at the rename, so there a temporary file has existed and must be gone again.
  const std::vector<Case> cases{
      {"the folder is missing", ReplaceStep::create},
      {"a folder at the target", ReplaceStep::move},
      {"the target held open without sharing", ReplaceStep::move, false, true},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    if (c.native_only) continue;
#else
    if (c.wine_only) continue;
#endif
    testing::ScratchFolder folder;
    Path target = folder / "target";
    if (c.name == "the folder is missing") target = folder / "missing/target";
    if (c.name == "a folder at the target") testing::write_file(folder / "target/inner", "kept");
    if (c.name == "the target held open without sharing") testing::write_file(folder / "target", "old");
    // The hold has to last through replace_file but end before the target is read back, so it sits
    // in an optional that is reset by hand.
    std::optional<testing::ExclusiveHold> hold;
    if (c.name == "the target held open without sharing") {
      hold.emplace(target);
      ASSERT_TRUE(hold->exclusive());
    }
    auto replaced = replace_file(target, "new");
    hold.reset();
    ASSERT_FALSE(replaced.has_value()) << c.name;
    EXPECT_EQ(replaced.error().step, c.step) << c.name;
    // The failure names the temporary path even when the file could not be created.
    EXPECT_EQ(replaced.error().temporary, temporary_path_for(target)) << c.name;
    EXPECT_FALSE(std::filesystem::exists(temporary_path_for(target))) << c.name;
    if (c.name == "a folder at the target") {
      EXPECT_EQ(testing::read_file(folder / "target/inner"), "kept");
    } else if (c.name == "the target held open without sharing") {
      EXPECT_EQ(testing::read_file(target), "old");
    }
  }
}

#ifndef _WIN32
// A link at the target: the file it leads to is replaced, in its own folder,
// and the link stays a link.
TEST(ReplaceFile, LinkAtTheTargetReplacesTheFileItLeadsTo) {
  testing::ScratchFolder folder;
  testing::write_file(folder / "real/stamp", "old");
  std::filesystem::create_directory(folder / "package");
  // A relative link is resolved from the folder it lies in, here package, so this one leads to
  // real/stamp.
  std::filesystem::create_symlink("../real/stamp", folder / "package/stamp");
  // The resolved target is canonical, so the expected folder must be as well: the scratch folder's
  // own path may contain links.
  EXPECT_EQ(temporary_path_for(folder / "package/stamp"), std::filesystem::canonical(folder / "real") / "stamp.tessel-tmp");
  ASSERT_TRUE(replace_file(folder / "package/stamp", "new").has_value());
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "package/stamp"));
  EXPECT_EQ(testing::read_file(folder / "real/stamp"), "new");
  // One name in each folder shows that the temporary file was moved onto the real file and that
  // none stayed beside the link.
  EXPECT_EQ(names_in(folder / "real"), std::vector<std::string>{"stamp"});
  EXPECT_EQ(names_in(folder / "package"), std::vector<std::string>{"stamp"});
}
#endif

}  // namespace
}  // namespace tessel
