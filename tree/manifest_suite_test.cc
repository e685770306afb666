// The reader against a public JSON conformance suite, read in place from the
// shared test data beside the project (absent in a user's own clone, where
// the test reports itself skipped).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tree/manifest_reader.h"

namespace tessel {
namespace {

class FileSource final : public ByteSource {
 public:
  explicit FileSource(File& file) : file_(file) {}
  Expected<std::size_t, IoError> read(std::span<char> buffer) override {
    auto count = file_.read(buffer.data(), buffer.size());
    if (!count) return Unexpected{IoError::from_os(count.error())};
    return *count;
  }

 private:
  File& file_;
};

Path suite_folder() {
  std::string folder = TESSEL_SHARED_TESTDATA "/json-test-suite/test_parsing";
#ifdef _WIN32
  // Wine shows the host's root as drive Z:.
  folder = "Z:" + folder;
#endif
  return path_from_utf8(folder);
}

// The suite's files, by name, that start with prefix.
std::vector<std::string> suite_files(std::string_view prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(suite_folder())) {
    std::string name = path_to_utf8(entry.path().filename());
    if (name.starts_with(prefix)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

Expected<HashManifest, ManifestReadError> read_suite_file(const std::string& name) {
  auto file = File::open_read(suite_folder() / path_from_utf8(name));
  if (!file) {
    ADD_FAILURE() << name << ": " << IoError::from_os(file.error()).display();
    return Unexpected{ManifestReadError{"not opened", 0, 0}};
  }
  FileSource source(*file);
  return read_manifest(source);
}

class JsonTestSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code error;
    if (!std::filesystem::is_directory(suite_folder(), error))
      GTEST_SKIP() << "no JSON test suite at " << path_to_utf8(suite_folder());
  }
};

TEST_F(JsonTestSuite, RejectsEveryInvalidText) {
  auto names = suite_files("n_");
  EXPECT_THAT(names, ::testing::Not(::testing::IsEmpty()));
  for (const auto& name : names) {
    auto result = read_suite_file(name);
    EXPECT_FALSE(result) << name << " was accepted";
  }
}

// The suite's valid texts whose top value is an object of string values,
// with the maps they stand for. Every other valid text is of another shape.
const std::map<std::string, HashManifest> objects_of_strings = {
    {"y_object.json", {{"asd", "sdf"}, {"dfg", "fgh"}}},
    {"y_object_basic.json", {{"asd", "sdf"}}},
    {"y_object_duplicated_key.json", {{"a", "c"}}},
    {"y_object_duplicated_key_and_value.json", {{"a", "b"}}},
    {"y_object_empty.json", {}},
    {"y_object_string_unicode.json",
     {{"title",
       "\xd0\x9f\xd0\xbe\xd0\xbb\xd1\x82\xd0\xbe\xd1\x80\xd0\xb0 "
       "\xd0\x97\xd0\xb5\xd0\xbc\xd0\xbb\xd0\xb5\xd0\xba\xd0\xbe\xd0\xbf\xd0\xb0"}}},
    {"y_object_with_newlines.json", {{"a", "b"}}},
};

TEST_F(JsonTestSuite, AcceptsValidObjectsOfStringsAndRejectsOtherValidTextsByType) {
  auto names = suite_files("y_");
  EXPECT_THAT(names, ::testing::Not(::testing::IsEmpty()));
  for (const auto& name : names) {
    auto result = read_suite_file(name);
    auto expected = objects_of_strings.find(name);
    if (expected != objects_of_strings.end()) {
      if (result)
        EXPECT_EQ(*result, expected->second) << name;
      else
        ADD_FAILURE() << name << ": " << result.error().diagnostic();
      continue;
    }
    ASSERT_FALSE(result) << name << " was accepted";
    EXPECT_THAT(result.error().message,
                ::testing::AllOf(::testing::StartsWith("invalid type: "),
                                 ::testing::AnyOf(::testing::EndsWith(", expected a map"),
                                                  ::testing::EndsWith(", expected a string"))))
        << name;
  }
}

}  // namespace
}  // namespace tessel
