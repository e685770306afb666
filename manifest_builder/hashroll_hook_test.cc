// hashroll as git's pre-commit hook. Hook mode and the `git add` call are
// covered on both builds with a stand-in git that records its arguments.
// Under Wine a Linux git cannot be started from a Windows process, so the
// runs against real git (installed hook, a locked index) are native only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "manifest_builder/builder_test_fixture.h"

namespace tessel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string staged_line = "Hash manifest and version files have been added to git's index; ready to commit.";

std::string manual_command_line(const WorkingCopy& copy) {
  return "Can't execute `git add`: this program is being used as a git pre-commit hook, but it's unable to "
         "automatically add the manifest and version files to git's index. You will have to do this manually before "
         "you commit with the following command: git add " +
         copy.manifest_text() + " " + copy.version_text();
}

// hashroll copied under another file name, in its own folder.
Path program_named(const WorkingCopy& copy, const std::string& name) {
  std::filesystem::create_directories(copy / "program");
  Path program = copy / ("program/" + name);
  std::filesystem::copy_file(sibling_program("hashroll"), program);
  return program;
}

TEST(HashrollHook, HookModeNeedsTheExactWord) {
  struct Case {
    std::string name;
    std::string program_name;  // empty: hashroll as built
    std::vector<std::string> args;
    bool hook;
  };
  const std::vector<Case> cases{
      {"no arguments", "", {}, false},
      {"the word alone", "", {"pre-commit"}, true},
      {"the word after other arguments", "", {"one", "two", "pre-commit"}, true},
      {"other letter case", "", {"Pre-Commit"}, false},
      {"an extension added", "", {"pre-commit.exe"}, false},
      {"the end of a longer path", "", {".git/hooks/pre-commit"}, false},
      {"a trailing space", "", {"pre-commit "}, false},
      {"the program named pre-commit", "pre-commit", {}, true},
      {"the program named with an extension", "pre-commit.exe", {}, false},
      {"the program named in other letter case", "Pre-commit", {}, false},
  };
  for (const auto& c : cases) {
    WorkingCopy copy;
    write_file(copy / "tessel/a.txt", "alpha\n");
    install_fake_git(copy / "bin");
    Path program = c.program_name.empty() ? Path() : program_named(copy, c.program_name);
    auto run = run_builder(copy.path(), c.args, RunOptions{false, {{"PATH", path_to_utf8(copy / "bin")}}}, program);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    ASSERT_FALSE(run.lines.empty()) << c.name;
    if (c.hook) {
      EXPECT_THAT(fake_git_calls(copy / "bin"),
                  ElementsAre(ElementsAre("add", copy.manifest_text(), copy.version_text())))
          << c.name;
      // git's own output passes through on the builder's streams.
      EXPECT_EQ(run.lines.back(), staged_line) << c.name;
      EXPECT_EQ(run.lines[run.lines.size() - 2], "fake git: out") << c.name;
      EXPECT_EQ(run.err, "fake git: err\n") << c.name;
    } else {
      EXPECT_TRUE(fake_git_calls(copy / "bin").empty()) << c.name << ": git was started";
      EXPECT_EQ(run.lines.back(), "Manifest written out to '" + copy.manifest_text() + "'.") << c.name;
      EXPECT_EQ(run.err, "") << c.name;
    }
    // Both files were written before the hook test either way.
    EXPECT_TRUE(std::filesystem::exists(copy.version_file())) << c.name;
  }
}

// An argument that is not text ends the run after both files were written,
// even beside the word that selects hook mode, since every argument is read
// before any is compared. The bytes are those of a lone surrogate, which on
// Windows reaches the program as an unpaired UTF-16 surrogate.
TEST(HashrollHook, ArgumentThatIsNotTextEndsTheRun) {
  const std::string not_text = "\xED\xA0\x80";
  for (const std::vector<std::string>& args : {std::vector<std::string>{not_text}, {"pre-commit", not_text}}) {
    WorkingCopy copy;
    write_file(copy / "tessel/a.txt", "alpha\n");
    install_fake_git(copy / "bin");
    auto run = run_builder(copy.path(), args, RunOptions{false, {{"PATH", path_to_utf8(copy / "bin")}}});
    EXPECT_EQ(run.status, 101) << args.size();
    EXPECT_THAT(run.err, StartsWith(main_failure("a result that had to succeed was an error: \"\\xED\\xA0\\x80\"")))
        << run.err;
    EXPECT_TRUE(fake_git_calls(copy / "bin").empty()) << "git was started";
    EXPECT_EQ(run.lines.back(), "Manifest written out to '" + copy.manifest_text() + "'.");
    EXPECT_EQ(read_file(copy.version_file()), local_date_text() + ".1");
  }
}

TEST(HashrollHook, FailingGitAddLeavesTheManualCommandAndStatus0) {
  // Paths with spaces reach git as one argument each and are shown unquoted.
  WorkingCopy copy("work copy");
  write_file(copy / "tessel/a b.txt", "alpha\n");
  install_fake_git(copy / "bin", 1);
  auto run = run_builder(copy.path(), {"pre-commit"}, RunOptions{false, {{"PATH", path_to_utf8(copy / "bin")}}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(fake_git_calls(copy / "bin"), ElementsAre(ElementsAre("add", copy.manifest_text(), copy.version_text())));
  EXPECT_EQ(run.lines.back(), manual_command_line(copy));
}

// git is looked up along the search path only: a git in the working copy or
// beside the program is never started, so a working copy cannot plant the
// program that the hook runs.
TEST(HashrollHook, GitNotOnTheSearchPathEndsTheRunAfterBothFiles) {
  struct Case {
    std::string name;
    std::string search_path;  // "{E}" stands for an empty folder
    bool git_in_working_folder;
    bool git_beside_program;
  };
  const std::string s(1, search_path_separator());
  const std::vector<Case> cases{
      {"an empty folder on the search path", "{E}", false, false},
      {"no search path at all", "", false, false},
      {"git in the working folder", "{E}", true, false},
      {"git in the working folder, relative entries", "." + s + s + "{E}", true, false},
      {"git beside the program", "{E}", false, true},
  };
  for (const auto& c : cases) {
    WorkingCopy copy;
    write_file(copy / "tessel/a.txt", "alpha\n");
    std::filesystem::create_directory(copy / "empty");
    std::string search_path = c.search_path;
    for (auto at = search_path.find("{E}"); at != std::string::npos; at = search_path.find("{E}"))
      search_path.replace(at, 3, path_to_utf8(copy / "empty"));
    Path program;
    if (c.git_in_working_folder) install_fake_git(copy.path());
    if (c.git_beside_program) {
      program = program_named(copy, path_to_utf8(sibling_program("hashroll").filename()));
      install_fake_git(copy / "program");
    }
    auto run = run_builder(copy.path(), {"pre-commit"}, RunOptions{false, {{"PATH", search_path}}}, program);
    EXPECT_EQ(run.status, 101) << c.name;
    EXPECT_THAT(run.err,
                StartsWith(main_failure_start("Can't run `git add` to add the hash manifest and version files to "
                                              "git's index: Os { code: 2, kind: NotFound, ")))
        << c.name << ": " << run.err;
    EXPECT_TRUE(fake_git_calls(copy.path()).empty()) << c.name << ": the planted git ran";
    EXPECT_TRUE(fake_git_calls(copy / "program").empty()) << c.name << ": the git beside the program ran";
    EXPECT_TRUE(std::filesystem::exists(copy.manifest())) << c.name;
    EXPECT_EQ(read_file(copy.version_file()), local_date_text() + ".1") << c.name;
  }
}

#ifndef _WIN32
// Real git, natively.
const Path real_git = "/usr/bin/git";

class HashrollGit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(real_git)) GTEST_SKIP() << "needs git at " << real_git;
  }
  // Settings that keep git away from the machine's own configuration.
  std::map<std::string, std::string> git_environment() const {
    return {{"GIT_CONFIG_NOSYSTEM", "1"},
            {"GIT_CONFIG_GLOBAL", "/dev/null"},
            {"GIT_AUTHOR_NAME", "Maintainer"},
            {"GIT_AUTHOR_EMAIL", "maintainer@example.invalid"},
            {"GIT_COMMITTER_NAME", "Maintainer"},
            {"GIT_COMMITTER_EMAIL", "maintainer@example.invalid"},
            {"TESSEL_BACKTRACE", ""}};
  }
  ProcessOutput git(const WorkingCopy& copy, const std::vector<std::string>& args) const {
    auto run = run_captured(real_git, args, copy.path(), RunOptions{false, git_environment()});
    EXPECT_EQ(run.status, 0) << "git " << args.front() << ": " << run.err;
    return run;
  }
  void make_repository(const WorkingCopy& copy) const {
    git(copy, {"init", "-q"});
    write_file(copy / "tessel/a.txt", "alpha\n");
    write_file(copy / "tessel/sub/b.lua", "print(1)\n");
  }
  std::string staged(const WorkingCopy& copy) const { return git(copy, {"diff", "--cached", "--name-only"}).out; }
};

TEST_F(HashrollGit, InstalledAsThePreCommitHookCommitsBothFiles) {
  WorkingCopy copy;
  make_repository(copy);
  std::filesystem::copy_file(sibling_program("hashroll"), copy / ".git/hooks/pre-commit");
  git(copy, {"add", "tessel/a.txt", "tessel/sub/b.lua"});
  auto commit = run_captured(real_git, {"commit", "-q", "-m", "Package files"}, copy.path(),
                             RunOptions{false, git_environment()});
  ASSERT_EQ(commit.status, 0) << commit.out << commit.err;
  // git shows a hook's standard output on its standard error.
  EXPECT_THAT(commit.out + commit.err, HasSubstr(staged_line + "\n"));
  EXPECT_EQ(git(copy, {"show", "--name-only", "--format=", "HEAD"}).out,
            "tessel.hashroll\ntessel/a.txt\ntessel/sub/b.lua\ntessel/tessel.ver\n");
  EXPECT_EQ(git(copy, {"show", "HEAD:tessel.hashroll"}).out, read_file(copy.manifest()));
  EXPECT_EQ(git(copy, {"show", "HEAD:tessel/tessel.ver"}).out, local_date_text() + ".1");
}

TEST_F(HashrollGit, ArgumentModeStagesBothFilesInAFolderWithSpaces) {
  WorkingCopy copy("work copy");
  make_repository(copy);
  auto env = git_environment();
  env["PATH"] = "/usr/bin:/bin";
  auto run = run_builder(copy.path(), {"pre-commit"}, RunOptions{false, env});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.lines.back(), staged_line);
  EXPECT_EQ(staged(copy), "tessel.hashroll\ntessel/tessel.ver\n");
}

TEST_F(HashrollGit, LockedIndexMakesGitAddFailAndShowsTheManualCommand) {
  WorkingCopy copy("work copy");
  make_repository(copy);
  write_file(copy / ".git/index.lock", "");
  auto env = git_environment();
  env["PATH"] = "/usr/bin:/bin";
  auto run = run_builder(copy.path(), {"pre-commit"}, RunOptions{false, env});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.lines.back(), manual_command_line(copy));
  // git's own complaint passes through on standard error.
  EXPECT_THAT(run.err, HasSubstr("index.lock"));
  std::filesystem::remove(copy / ".git/index.lock");
  EXPECT_EQ(staged(copy), "");
}
#endif

}  // namespace
}  // namespace tessel::testing
