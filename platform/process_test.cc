/*
 * Checks the search along PATH and the running of a child, using a real helper program,
 * console_probe. The SearchPath tests change PATH for the whole process, so the fixture saves it
 * before each test and puts it back afterwards.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/test_support.h"

namespace tessel {
namespace {

class SearchPath : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // getenv gives null for an unset PATH, and a string cannot be built from null.
    saved_ = path ? path : "";
  }
  void TearDown() override { testing::set_environment("PATH", saved_); }
  std::string saved_;
};

#ifdef _WIN32
const char list_separator = ';';
const std::string program_file = "tool.exe";
#else
const char list_separator = ':';
const std::string program_file = "tool";
#endif

TEST_F(SearchPath, FindsAProgramInAnAbsoluteEntry) {
  testing::ScratchFolder folder;
  std::filesystem::create_directory(folder / "bin");
  std::filesystem::copy_file(testing::sibling_program("console_probe"), folder / ("bin/" + program_file));
  // The first entry names a folder that was not created, so the search must go on to the second.
  testing::set_environment("PATH", path_to_utf8(folder / "empty") + list_separator + path_to_utf8(folder / "bin"));
  auto found = find_on_search_path("tool");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, folder / ("bin/" + program_file));
}

TEST_F(SearchPath, NeverLooksInTheCurrentFolder) {
  testing::ScratchFolder folder;
  // The program does lie in the current folder, so only the skipping of entries can make the
  // search come back empty.
  std::filesystem::copy_file(testing::sibling_program("console_probe"), folder / program_file);
  auto saved_folder = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  // Empty and relative entries would both mean the current folder.
  testing::set_environment("PATH", std::string(".") + list_separator + list_separator + "bin");
  auto found = find_on_search_path("tool");
  std::filesystem::current_path(saved_folder);
  EXPECT_FALSE(found.has_value());
}

TEST(RunProcess, GivesTheChildsExitStatus) {
  Path probe = testing::sibling_program("console_probe");
  for (int status : {0, 1, 7, 101}) {
    // All four values lie below 128, above which the POSIX run_process reports a child that was
    // ended by a signal.
    auto result = run_process(probe, {"exit", std::to_string(status)});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, status);
  }
}

TEST(RunProcess, AProgramThatIsNotThereFails) {
  testing::ScratchFolder folder;
  auto result = run_process(folder / program_file, {});
  EXPECT_FALSE(result.has_value());
}

}  // namespace
}  // namespace tessel
