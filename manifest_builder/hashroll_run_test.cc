// hashroll run as a process in throwaway working copies: what it prints, what
// it writes and what it leaves alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "manifest_builder/builder_test_fixture.h"

namespace tessel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string written_line(const WorkingCopy& copy) { return "Manifest written out to '" + copy.manifest_text() + "'."; }

TEST(HashrollRun, WithoutPackageFolderPrintsOneLineAndTouchesNothing) {
  // A dangling link counts as nothing there; only natively can a test make one.
  for (bool dangling_link : {false, true}) {
#ifdef _WIN32
    if (dangling_link) continue;
#endif
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"pre-commit"}}) {
      WorkingCopy copy;
      if (dangling_link) std::filesystem::create_symlink(copy / "missing", copy / "tessel");
      install_fake_git(copy / "bin");
      auto run = run_builder(copy.path(), args, RunOptions{false, {{"PATH", path_to_utf8(copy / "bin")}}});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, "The 'tessel' directory doesn't exist; unable to create / update manifest.\n");
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(fake_git_calls(copy / "bin").empty()) << "git was started";
      std::vector<std::string> expected{"bin"};
      if (dangling_link) expected.push_back("tessel");
      EXPECT_EQ(copy.top_entries(), expected);
    }
  }
}

TEST(HashrollRun, FirstRunCreatesManifestAndTodaysStamp) {
  // The stamp takes the local date: two zones 26 hours apart give different
  // days, whatever the time in UTC. Under Wine the zone is the computer's.
#ifdef _WIN32
  const std::vector<std::string> zones{""};
#else
  const std::vector<std::string> zones{"UTC-14", "UTC+12"};
#endif
  for (const auto& zone : zones) {
    WorkingCopy copy;
    write_file(copy / "tessel/a.txt", "alpha\n");
    RunOptions options;
    if (!zone.empty()) options.environment["TZ"] = zone;
    std::string before = local_date_text(zone);
    auto run = run_builder(copy.path(), {}, options);
    if (local_date_text(zone) != before) GTEST_SKIP() << "the date changed during the run";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.lines, ElementsAre("Creating initial tessel manifest...",
                                       "tessel's version file not found; one will be created.", written_line(copy)))
        << run.out;
    EXPECT_TRUE(run.bar_drawn) << run.out;
    // Hashed before the stamp was written, so the manifest does not list it.
    EXPECT_EQ(read_file(copy.manifest()), "{\"a.txt\":\"" + digest_of("alpha\n") + "\"}");
    EXPECT_EQ(read_file(copy.version_file()), before + ".1") << zone;
    EXPECT_EQ(copy.top_entries(), (std::vector<std::string>{"tessel", "tessel.hashroll"}));
  }
}

TEST(HashrollRun, LaterRunsListThePreviousStamp) {
  WorkingCopy copy;
  write_file(copy / "tessel/a.txt", "alpha\n");
  std::string today = local_date_text();
  ASSERT_EQ(run_builder(copy.path()).status, 0);
  std::string first_manifest = read_file(copy.manifest());
  for (int patch = 2; patch <= 3; ++patch) {
    std::string previous_stamp = read_file(copy.version_file());
    auto run = run_builder(copy.path());
    if (local_date_text() != today) GTEST_SKIP() << "the date changed during the test";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.lines, ElementsAre("Rebuilding tessel's manifest...", written_line(copy))) << run.out;
    // Only the entry for the version file differs from the first manifest.
    std::string expected = first_manifest;
    expected.insert(expected.size() - 1, ",\"tessel.ver\":\"" + digest_of(previous_stamp) + "\"");
    EXPECT_EQ(read_file(copy.manifest()), expected);
    EXPECT_EQ(read_file(copy.version_file()), today + "." + std::to_string(patch));
  }
}

TEST(HashrollRun, ManifestBytesOfAFixtureTree) {
  WorkingCopy copy;
  write_file(copy / "tessel/a.txt", "alpha\n");
  write_file(copy / "tessel/sub/b.lua", "print(1)\n");
  write_file(copy / "tessel/Z", "Z");
  write_file(copy / "tessel/empty", "");
  write_file(copy / "tessel/tessel.ver", "2018.3.9.4");
  // Beside the package folder: never listed.
  write_file(copy / "tessel.hashroll", "the old manifest");
  write_file(copy / "readme.txt", "not in the package");
  auto run = run_builder(copy.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      read_file(copy.manifest()),
      "{\"Z\":\"4884256D056FB76F83F10AB85C127682D447D126D99DEE526883488F57951FFFB576A16D8A7FD391420E23B7C0CF14B4"
      "13878DE095DC3D84BCAECBA0BC657C77\","
      "\"a.txt\":\"AB0F6802D80E573960C1D4172ACC7941A7425000730082D86BDAAFA71C0AD53A0F2A9627B13581DC9E6538B3A4E1EC9"
      "11869083EE184AB04F856E7B7DDED4711\","
      "\"empty\":\"786A02F742015903C6C6FD852552D272912F4740E15847618A86E217F71F5419D25E1031AFEE585313896444934EB0"
      "4B903A685B1448B755D56F701AFE9BE2CE\","
      "\"sub/b.lua\":\"C85B9A30E34E75DFE91E69D2B8AF5CDB354A94B446089A458D826DF1E87962C713C62493A1366B0B644F5DB4D0"
      "8F4C50B0ADF1A574FBA9000FF12C367688149E\","
      "\"tessel.ver\":\"7AF4FB667C42E146D6FB7DD081A694D907124EF10E6C9E7C3CA806539A3D5F4F564D0D539F494662BDD581BF"
      "B072F86CF20375F6A64FA57EDF822A6D9CD33920\"}");
}

TEST(HashrollRun, EmptyPackageFolderGivesAnEmptyObject) {
  WorkingCopy copy;
  std::filesystem::create_directory(copy / "tessel");
  auto run = run_builder(copy.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.bar_drawn) << run.out;
  EXPECT_EQ(read_file(copy.manifest()), "{}");
}

TEST(HashrollRun, PlainFileNamedTesselIsHashedThenTheStampCannotBeCreated) {
  WorkingCopy copy;
  write_file(copy / "tessel", "alpha\n");
  auto run = run_builder(copy.path());
  EXPECT_EQ(run.status, 101);
  EXPECT_THAT(run.lines, ElementsAre("Creating initial tessel manifest...",
                                     "tessel's version file not found; one will be created.", written_line(copy)));
  EXPECT_EQ(read_file(copy.manifest()), "{\"\":\"" + digest_of("alpha\n") + "\"}");
  EXPECT_THAT(run.err, StartsWith(main_failure_start("couldn't create " + copy.version_text() + ": "))) << run.err;
  EXPECT_EQ(read_file(copy / "tessel"), "alpha\n");
  // The stamp's temporary file is gone again.
  EXPECT_EQ(copy.top_entries(), (std::vector<std::string>{"tessel", "tessel.hashroll"}));
}

#ifndef _WIN32
// Natively only: under Wine a dangling link is not listed at all.
TEST(HashrollRun, WalkProblemIsReportedAndTheRunCompletes) {
  WorkingCopy copy;
  write_file(copy / "tessel/a.txt", "alpha\n");
  std::filesystem::create_symlink(copy / "tessel/missing", copy / "tessel/broken");
  auto run = run_builder(copy.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Symlink loop detected at broken\n\n");
  EXPECT_EQ(run.lines.back(), written_line(copy));
  EXPECT_EQ(read_file(copy.manifest()), "{\"a.txt\":\"" + digest_of("alpha\n") + "\"}");
}
#endif

TEST(HashrollRun, UnreadablePackageFileEndsTheRunOnAWorker) {
#ifndef _WIN32
  if (!can_run_unprivileged()) GTEST_SKIP() << "needs root to run hashroll as an unprivileged user";
#endif
  WorkingCopy copy;
  write_file(copy / "tessel/a.txt", "alpha\n");
  write_file(copy / "tessel/secret.txt", "hidden");
  write_file(copy / "tessel/tessel.ver", "2018.3.9.4");
  write_file(copy.manifest(), "the old manifest");
  BuilderRun run;
#ifdef _WIN32
  {
    // Held open without sharing: no one else can open it for reading.
    ExclusiveHold hold(copy / "tessel/secret.txt");
    ASSERT_TRUE(hold.exclusive());
    run = run_builder(copy.path());
  }
#else
  // Root reads everything; an unprivileged user cannot read this one.
  std::filesystem::permissions(copy / "tessel/secret.txt", std::filesystem::perms::none);
  run = run_builder(copy.path(), {}, RunOptions{true, {}});
#endif
#ifdef _WIN32
  const std::string error = "Os { code: 32, kind: Other, message: ";  // a sharing violation
#else
  const std::string error = "Os { code: 13, kind: PermissionDenied, message: ";
#endif
  EXPECT_EQ(run.status, 101);
  // One report, the worker's, and its note line: the main thread adds none.
  EXPECT_THAT(run.err,
              StartsWith("thread '<unnamed>' panicked at 'a result that had to succeed was an error: " + error))
      << run.err;
  EXPECT_EQ(run.err.find("panicked"), run.err.rfind("panicked")) << "more than one report: " << run.err;
  EXPECT_THAT(run.err, EndsWith("\n" + builder_note)) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr("Manifest written out"))) << run.out;
  EXPECT_EQ(read_file(copy.manifest()), "the old manifest");
  EXPECT_EQ(read_file(copy.version_file()), "2018.3.9.4");
  EXPECT_EQ(copy.top_entries(), (std::vector<std::string>{"tessel", "tessel.hashroll"}));
}

// A failure while the new manifest is written leaves the old one byte for
// byte, and no temporary file behind. Where the new manifest cannot take the
// old one's place, the text is the one for a manifest that cannot be opened.
TEST(HashrollRun, FailedManifestWriteKeepsTheOldManifest) {
  const std::string old_manifest = "{\"old.txt\":\"" + std::string(128, 'A') + "\"}";
  struct Case {
    std::string name;
    std::string failure_text;  // "{M}" stands for the manifest's path
    bool native_only = false;
    bool wine_only = false;
  };
  const std::vector<Case> cases{
      // 100 short names give about 14 kB of manifest and 8 kB of hashing bar;
      // the child may write no file over 11 kB, so the manifest's write stops
      // part way (EFBIG).
      {"the write stops part way", "Couldn't write to {M}: other os error", true, false},
      {"a folder at the manifest's path", "couldn't create or open {M}: "},
      // Which error these give is the system's affair (Wine: access denied).
      // A read-only old manifest would be one more on Windows, but Wine
      // replaces it.
      {"the old manifest held open without sharing", "couldn't create or open {M}: ", false, true},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    if (c.native_only) continue;
#else
    if (c.wine_only) continue;
#endif
    WorkingCopy copy;
    for (int i = 0; i < 100; ++i) write_file(copy / ("tessel/f" + std::to_string(100 + i)), std::to_string(i));
    write_file(copy.version_file(), "2018.3.9.4");
    Path old_file = copy.manifest();
    if (c.name == "a folder at the manifest's path") old_file = copy / "tessel.hashroll/inner";
    write_file(old_file, old_manifest);
    RunOptions options;
    BuilderRun run;
    if (c.name == "the write stops part way") {
      options.file_size_limit = 11000;
      run = run_builder(copy.path(), {}, options);
    } else if (c.name == "the old manifest held open without sharing") {
      ExclusiveHold hold(copy.manifest());
      ASSERT_TRUE(hold.exclusive());
      run = run_builder(copy.path());
    } else {
      run = run_builder(copy.path());
    }
    std::string failure = c.failure_text;
    failure.replace(failure.find("{M}"), 3, copy.manifest_text());
    EXPECT_EQ(run.status, 101) << c.name;
    EXPECT_THAT(run.err, StartsWith(main_failure_start(failure))) << c.name << ": " << run.err;
    EXPECT_EQ(read_file(old_file), old_manifest) << c.name;
    EXPECT_EQ(read_file(copy.version_file()), "2018.3.9.4") << c.name;
    EXPECT_EQ(copy.top_entries(), (std::vector<std::string>{"tessel", "tessel.hashroll"})) << c.name;
  }
}

// A disk that fills up while the new manifest is written: the run ends with
// the write's message, the old manifest and stamp stay byte for byte, and the
// part of the new manifest that fitted is gone again. Natively only: a test
// cannot mount a file system under Wine.
TEST(HashrollRun, FullDiskWhileWritingTheManifestKeepsTheOldFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "a full disk needs a file system the test mounts (Linux)";
#else
  const std::string old_manifest = "{\"old.txt\":\"" + std::string(128, 'A') + "\"}";
  struct Case {
    std::string name;
    unsigned long long room;  // bytes left on the disk when hashroll starts
  };
  // 100 files give a manifest of about 14 kB.
  const std::vector<Case> cases{{"no room at all", 0}, {"room for part of the manifest", 8192}};
  for (const auto& c : cases) {
    WorkingCopy copy;
    SmallDisk disk(copy.path(), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    for (int i = 0; i < 100; ++i) write_file(copy / ("tessel/f" + std::to_string(100 + i)), std::to_string(i));
    write_file(copy.version_file(), "2018.3.9.4");
    write_file(copy.manifest(), old_manifest);
    disk.fill(copy / "filler", c.room);
    auto run = run_builder(copy.path());
    EXPECT_EQ(run.status, 101) << c.name;
    EXPECT_THAT(run.err, StartsWith(main_failure("Couldn't write to " + copy.manifest_text() + ": other os error")))
        << c.name << ": " << run.err;
    // The bar's cleared line is the last output: no "written out" line.
    EXPECT_THAT(run.lines, ElementsAre("Rebuilding tessel's manifest...", "<no line end>")) << c.name;
    EXPECT_TRUE(run.bar_drawn) << c.name;
    EXPECT_EQ(read_file(copy.manifest()), old_manifest) << c.name;
    EXPECT_EQ(read_file(copy.version_file()), "2018.3.9.4") << c.name;
    EXPECT_EQ(copy.top_entries(), (std::vector<std::string>{"filler", "tessel", "tessel.hashroll"})) << c.name;
    EXPECT_FALSE(std::filesystem::exists(copy / "tessel/tessel.ver.tessel-tmp")) << c.name;
  }
#endif
}

// What a run killed between writing a temporary file and moving it leaves
// behind: a file of its own at a temporary name is replaced and the run
// completes; anything else there stops the run with a message that names it,
// and the old files stay as they were.
TEST(HashrollRun, LeftoversAtTheTemporaryNames) {
  struct Case {
    std::string name;
    std::string temporary;  // relative to the working folder
    std::string leftover;   // "file", "folder" or "link"
  };
  std::vector<Case> cases{
      {"a file at the manifest's temporary name", "tessel.hashroll.tessel-tmp", "file"},
      {"a file at the stamp's temporary name", "tessel/tessel.ver.tessel-tmp", "file"},
      {"a folder at the manifest's temporary name", "tessel.hashroll.tessel-tmp", "folder"},
      {"a folder at the stamp's temporary name", "tessel/tessel.ver.tessel-tmp", "folder"},
  };
#ifndef _WIN32
  // Written through, the link would have the new text land wherever it points.
  cases.push_back({"a link at the manifest's temporary name", "tessel.hashroll.tessel-tmp", "link"});
#endif
  for (const auto& c : cases) {
    WorkingCopy copy;
    write_file(copy / "tessel/a.txt", "alpha\n");
    write_file(copy.version_file(), "2018.3.9.4");
    write_file(copy.manifest(), "the old manifest");
    write_file(copy / "victim", "someone's file");
    if (c.leftover == "file") write_file(copy / c.temporary, "half a new file");
    if (c.leftover == "folder") std::filesystem::create_directory(copy / c.temporary);
    if (c.leftover == "link") std::filesystem::create_symlink(copy / "victim", copy / c.temporary);
    std::string today = local_date_text();
    auto run = run_builder(copy.path());
    if (local_date_text() != today) GTEST_SKIP() << "the date changed during the test";
    EXPECT_EQ(read_file(copy / "victim"), "someone's file") << c.name;
    std::string stamp_entry = ",\"tessel.ver\":\"" + digest_of("2018.3.9.4") + "\"}";
    std::string manifest = "{\"a.txt\":\"" + digest_of("alpha\n") + "\"" + stamp_entry;
    if (c.leftover == "file") {
      // Gone before the package folder was hashed, so never listed.
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_EQ(read_file(copy.manifest()), manifest) << c.name;
      EXPECT_EQ(read_file(copy.version_file()), today + ".1") << c.name;
      EXPECT_FALSE(std::filesystem::exists(copy / c.temporary)) << c.name;
      continue;
    }
    std::string in_the_way = path_to_utf8(copy / c.temporary) + " is in the way (entity already exists)";
    if (c.temporary == "tessel.hashroll.tessel-tmp") {
      EXPECT_EQ(run.status, 101) << c.name;
      EXPECT_THAT(run.err,
                  StartsWith(main_failure("couldn't create or open " + copy.manifest_text() + ": " + in_the_way)))
          << c.name << ": " << run.err;
      EXPECT_EQ(read_file(copy.manifest()), "the old manifest") << c.name;
    } else {
      // The old stamp stays; the run goes on as after any failed write of it.
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_EQ(run.lines.back(), "Can't write new version to " + copy.version_text() + ": " + in_the_way) << c.name;
      EXPECT_EQ(read_file(copy.manifest()), manifest) << c.name;
    }
    EXPECT_EQ(read_file(copy.version_file()), "2018.3.9.4") << c.name;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(copy / c.temporary))) << c.name;
  }
}

}  // namespace
}  // namespace tessel::testing
