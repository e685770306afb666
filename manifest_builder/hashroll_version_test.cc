// The version file through hashroll runs: advancing a stamp, the stops that
// leave it unchanged, and a failed write that keeps the old stamp readable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "manifest_builder/builder_test_fixture.h"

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
// old stamp stays whole for the next run.
TEST(HashrollVersion, FailedStampWriteKeepsTheOldStamp) {
  struct Case {
    std::string name;
    bool unprivileged;
    std::string description;
  };
  std::vector<Case> cases{{"a folder where the temporary file goes", false, folder_in_the_way_description()}};
#ifndef _WIN32
  // The package folder is not writable for the unprivileged user, so the new
  // stamp cannot be moved into it.
  if (can_run_unprivileged()) cases.push_back({"the package folder is read-only", true, "permission denied"});
#endif
  for (const auto& c : cases) {
    WorkingCopy copy;
    write_file(copy / "tessel/a.txt", "alpha\n");
    write_file(copy.version_file(), "2018.3.9.4");
    if (c.unprivileged) {
      std::filesystem::permissions(copy.path(), std::filesystem::perms::all);
      std::filesystem::permissions(copy.version_file(), std::filesystem::perms::all);
    } else {
      std::filesystem::create_directory(copy / "tessel.ver.tmp");
    }
    auto run = run_builder(copy.path(), {}, RunOptions{c.unprivileged, {}});
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.lines.back(), "Can't write new version to " + copy.version_text() + ": " + c.description) << c.name;
    EXPECT_EQ(read_file(copy.version_file()), "2018.3.9.4") << c.name;
    if (!c.unprivileged) std::filesystem::remove(copy / "tessel.ver.tmp");
    EXPECT_EQ(copy.top_entries(), (std::vector<std::string>{"tessel", "tessel.hashroll"})) << c.name;
  }
}

}  // namespace
}  // namespace tessel::testing
