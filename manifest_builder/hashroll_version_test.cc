// The version file through hashroll runs: advancing a stamp, the stops that
// leave it unchanged, and a failed write that keeps the old stamp readable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "manifest_builder/builder_test_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tessel::testing {
namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

// "{T}" in a text stands for today's year.month.day.
std::string with_today(std::string text, const std::string& today) {
  for (auto at = text.find("{T}"); at != std::string::npos; at = text.find("{T}")) text.replace(at, 3, today);
  return text;
}

TEST(HashrollVersion, StampsReadAdvancedOrRefused) {
  struct Case {
    std::string name;
    std::string stamp;
    std::string rewritten;  // empty: the run ends and the file stays as it was
    std::string failure;    // the failure text; "{P}" stands for the version file's path
  };
  const std::vector<Case> cases{
      {"today's stamp gets the next patch", "{T}.4", "{T}.5", ""},
      {"patch 127 is followed by -128", "{T}.127", "{T}.-128", ""},
      {"white space and a line end are dropped", " {T} . 2 \r\n", "{T}.3", ""},
      {"another day starts again at 1", "2018.3.9.4", "{T}.1", ""},
      {"month 200", "2018.200.9.1", "",
       "Error converting the month field of version to an integer: ParseIntError { kind: Overflow }"},
      {"an empty file", "", "",
       "Error converting the year field of version to an integer: ParseIntError { kind: Empty }"},
      {"a byte-order mark", "\xEF\xBB\xBF{T}.1", "",
       "Error converting the year field of version to an integer: ParseIntError { kind: InvalidDigit }"},
      {"three parts", "2018.3.9", "", "The version has no patch field; it must read year.month.day.patch"},
      {"not UTF-8", "2018.3.9.\xFF", "", "Can't read version file {P}: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    WorkingCopy copy;
    write_file(copy / "tessel/a.txt", "alpha\n");
    std::string today = local_date_text();
    std::string stamp = with_today(c.stamp, today);
    write_file(copy.version_file(), stamp);
    auto run = run_builder(copy.path());
    if (local_date_text() != today) GTEST_SKIP() << "the date changed during the test";
    // The manifest was written before the version file was looked at.
    EXPECT_EQ(read_file(copy.manifest()),
              "{\"a.txt\":\"" + digest_of("alpha\n") + "\",\"tessel.ver\":\"" + digest_of(stamp) + "\"}")
        << c.name;
    if (c.failure.empty()) {
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_EQ(read_file(copy.version_file()), with_today(c.rewritten, today)) << c.name;
      EXPECT_EQ(run.lines.back(), "Manifest written out to '" + copy.manifest_text() + "'.") << c.name;
    } else {
      std::string failure = c.failure;
      if (auto at = failure.find("{P}"); at != std::string::npos) failure.replace(at, 3, copy.version_text());
      EXPECT_EQ(run.status, 101) << c.name;
      EXPECT_THAT(run.err, StartsWith(main_failure(failure))) << c.name;
      EXPECT_THAT(run.err, EndsWith(builder_note)) << c.name;
      EXPECT_EQ(read_file(copy.version_file()), stamp) << c.name;
    }
    EXPECT_EQ(copy.top_entries(), (std::vector<std::string>{"tessel", "tessel.hashroll"})) << c.name;
  }
}

TEST(HashrollVersion, FolderNamedLikeTheVersionFileCannotBeWritten) {
  WorkingCopy copy;
  write_file(copy / "tessel/tessel.ver/inner.txt", "x");
  auto run = run_builder(copy.path());
  EXPECT_EQ(run.status, 101);
#ifdef _WIN32
  EXPECT_THAT(run.err, StartsWith(main_failure("Can't write to " + copy.version_text() + ": permission denied")));
#else
  EXPECT_THAT(run.err, StartsWith(main_failure("Can't write to " + copy.version_text() + ": other os error")));
#endif
  EXPECT_EQ(read_file(copy / "tessel/tessel.ver/inner.txt"), "x");
}

// Natively only: Wine, running as root, lets a read-only file be opened for
// writing. The folder named like the version file covers the same failure
// there.
#ifndef _WIN32
TEST(HashrollVersion, ReadOnlyVersionFileEndsTheRunUnchanged) {
  // Root may write anything; the unprivileged user needs the working folder
  // writable to get as far as the version file.
  if (!can_run_unprivileged()) GTEST_SKIP() << "needs root to run hashroll as an unprivileged user";
  WorkingCopy copy;
  write_file(copy / "tessel/a.txt", "alpha\n");
  write_file(copy.version_file(), "2018.3.9.4");
  std::filesystem::permissions(
      copy.version_file(),
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove);
  std::filesystem::permissions(copy.path(), std::filesystem::perms::all);
  auto run = run_builder(copy.path(), {}, RunOptions{true, {}});
  EXPECT_EQ(run.status, 101);
  EXPECT_THAT(run.err, StartsWith(main_failure("Can't write to " + copy.version_text() + ": permission denied")))
      << run.err;
  EXPECT_EQ(read_file(copy.version_file()), "2018.3.9.4");
}
#endif

// When the new stamp cannot be written, the run says so and goes on, and the
// old stamp stays whole for the next run. (Leftovers at the temporary name
// are in hashroll_run_test.)
#ifndef _WIN32
TEST(HashrollVersion, FailedStampWriteKeepsTheOldStamp) {
  // The package folder is not writable for the unprivileged user, so the new
  // stamp cannot be written beside the old one.
  if (!can_run_unprivileged()) GTEST_SKIP() << "needs root to run hashroll as an unprivileged user";
  WorkingCopy copy;
  write_file(copy / "tessel/a.txt", "alpha\n");
  write_file(copy.version_file(), "2018.3.9.4");
  std::filesystem::permissions(copy.path(), std::filesystem::perms::all);
  std::filesystem::permissions(copy.version_file(), std::filesystem::perms::all);
  auto run = run_builder(copy.path(), {}, RunOptions{true, {}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.lines.back(), "Can't write new version to " + copy.version_text() + ": permission denied");
  EXPECT_EQ(read_file(copy.version_file()), "2018.3.9.4");
  EXPECT_EQ(copy.top_entries(), (std::vector<std::string>{"tessel", "tessel.hashroll"}));
  EXPECT_FALSE(std::filesystem::exists(copy / "tessel/tessel.ver.tessel-tmp"));
}

// A leftover new stamp that cannot be removed would be hashed into the
// manifest, so the run ends before anything is hashed or written.
TEST(HashrollVersion, LeftoverStampThatCannotBeRemovedEndsTheRunFirst) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "needs root to run hashroll as an unprivileged user";
  WorkingCopy copy;
  write_file(copy / "tessel/a.txt", "alpha\n");
  write_file(copy.version_file(), "2018.3.9.4");
  write_file(copy / "tessel/tessel.ver.tessel-tmp", "half a stamp");
  write_file(copy.manifest(), "the old manifest");
  std::filesystem::permissions(copy.path(), std::filesystem::perms::all);
  auto run = run_builder(copy.path(), {}, RunOptions{true, {}});
  EXPECT_EQ(run.status, 101);
  EXPECT_THAT(run.err, StartsWith(main_failure("Can't remove " + path_to_utf8(copy / "tessel/tessel.ver.tessel-tmp") +
                                               ", left by an earlier run: permission denied")))
      << run.err;
  EXPECT_FALSE(run.bar_drawn);
  EXPECT_EQ(read_file(copy.manifest()), "the old manifest");
  EXPECT_EQ(read_file(copy.version_file()), "2018.3.9.4");
}

// A package folder that is a link to a folder on another file system: the new
// stamp is written beside the old one there, so it can take the old one's
// place; every run creates or advances it, hook mode stages the advanced
// stamp, and no temporary file is ever listed, not even one that a killed run
// left behind.
TEST(HashrollVersion, PackageFolderOnAnotherFileSystem) {
  std::error_code error;
  Path other_base = "/dev/shm";
  struct stat here {
  }, there{};
  ScratchFolder scratch;
  if (stat(other_base.c_str(), &there) != 0 || stat(scratch.path().c_str(), &here) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  Path elsewhere = other_base / scratch.path().filename();
  ASSERT_TRUE(std::filesystem::create_directory(elsewhere, error)) << error.message();
  struct Removal {
    Path path;
    ~Removal() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removal{elsewhere};

  WorkingCopy copy;
  write_file(elsewhere / "pkg/a.txt", "alpha\n");
  std::filesystem::create_directory_symlink(elsewhere / "pkg", copy / "tessel");
  install_fake_git(copy / "bin");
  RunOptions hook_options{false, {{"PATH", path_to_utf8(copy / "bin")}}};
  std::string today = local_date_text();
  std::string manifest_start = "{\"a.txt\":\"" + digest_of("alpha\n") + "\"";

  auto first = run_builder(copy.path());
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.lines.back(), "Manifest written out to '" + copy.manifest_text() + "'.");
  EXPECT_EQ(read_file(copy.version_file()), today + ".1");
  EXPECT_EQ(read_file(copy.manifest()), manifest_start + "}");

  // What a run killed before its move leaves beside the stamp.
  write_file(elsewhere / "pkg/tessel.ver.tessel-tmp", "half a stamp");
  auto second = run_builder(copy.path(), {"pre-commit"}, hook_options);
  if (local_date_text() != today) GTEST_SKIP() << "the date changed during the test";
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(read_file(copy.version_file()), today + ".2");
  std::string manifest = manifest_start + ",\"tessel.ver\":\"" + digest_of(today + ".1") + "\"}";
  EXPECT_EQ(read_file(copy.manifest()), manifest);
  EXPECT_EQ(fake_git_calls(copy / "bin"),
            (std::vector<std::vector<std::string>>{{"add", copy.manifest_text(), copy.version_text()}}));
  EXPECT_EQ(fake_git_staged(copy / "bin"), (std::vector<std::string>{manifest, today + ".2"}));
  EXPECT_EQ(read_file(elsewhere / "pkg/a.txt"), "alpha\n");
  std::vector<std::string> package_entries;
  for (const auto& entry : std::filesystem::directory_iterator(elsewhere / "pkg"))
    package_entries.push_back(path_to_utf8(entry.path().filename()));
  std::sort(package_entries.begin(), package_entries.end());
  EXPECT_EQ(package_entries, (std::vector<std::string>{"a.txt", "tessel.ver"}));
  EXPECT_EQ(copy.top_entries(), (std::vector<std::string>{"bin", "tessel", "tessel.hashroll"}));
}
#endif

}  // namespace
}  // namespace tessel::testing
