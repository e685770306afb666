/*
 * Runs detect_changes over a table of small manifests and snapshots, then checks the summary line
 * and the download order. The helper compare turns a run that ends in a failure into an ordinary
 * Outcome, so failing and succeeding cases share one table and one loop.
 */
#include "updater/change_detection.h"

#include <gtest/gtest.h>

#include "report/failure.h"

namespace tessel {
namespace {

const std::string digest_a(128, 'A');
const std::string digest_b(128, 'B');
// Matches the placeholder that detect_changes builds when the first digests have 128 characters.
const std::string placeholder(128, '-');

struct Outcome {
  std::vector<RelativeName> new_files;
  std::vector<RelativeName> modified_files;
  std::string failure;  // the report's first line up to the location, when the run ends
};

// Captures standard error around the call, because the failure report is read from there. Both
// ways out fetch the captured text, which also ends the capture: gtest allows one capture of
// standard error at a time, so the next case depends on it.
Outcome compare(const HashManifest& manifest, const LocalSnapshot& snapshot) {
  ::testing::internal::CaptureStderr();
  try {
    ChangeSet changes = detect_changes(manifest, snapshot);
    ::testing::internal::GetCapturedStderr();
    return {changes.new_files, changes.modified_files, {}};
  } catch (const FailureRaised&) {
    std::string report = ::testing::internal::GetCapturedStderr();
    // Cuts before the quote and comma that close the message, which drops the source location. The
    // expected texts therefore have an opening quote but no closing one.
    return {{}, {}, report.substr(0, report.find("', "))};
  }
}

TEST(ChangeDetection, Table) {
  const std::string missing = "thread '<unnamed>' panicked at 'a value that had to be present was absent";
  const std::string lengths =
      "thread '<unnamed>' panicked at 'Error comparing hashes: hash lengths of the downloaded manifest and "
      "locally-generated one differ.";
  struct Case {
    std::string name;
    HashManifest manifest;
    LocalSnapshot snapshot;
    Outcome outcome;
  };
  // The expected lists follow byte order: "Z.lua" comes before "a.lua" because Z is 0x5A and a is
  // 0x61, and "a.txt" before "a/b" because "." is 0x2E and "/" is 0x2F. Where the manifest maps ""
  // to "x", that first entry is the one measured, so 1 is compared with 128 and the run ends
  // before the empty name is dropped. A 64-character digest in second place is not measured and
  // just makes "b" modified.
  const std::vector<Case> cases{
      {"empty manifest", {}, {{"a", digest_a}}, {{}, {}, missing}},
      {"empty snapshot", {{"a", digest_a}}, {}, {{}, {}, missing}},
      {"both empty: the manifest is tested first", {}, {}, {{}, {}, missing}},
      {"64 against 128 characters", {{"a", std::string(64, 'A')}}, {{"a", digest_a}}, {{}, {}, lengths}},
      {"only the first entries are measured",
       {{"a", digest_a}, {"b", std::string(64, 'B')}},
       {{"a", digest_a}, {"b", digest_b}},
       {{}, {"b"}, {}}},
      {"lower-case digits", {{"a", std::string(128, 'a')}}, {{"a", digest_a}}, {{}, {"a"}, {}}},
      {"letter case of names counts", {{"foo.lua", digest_a}}, {{"Foo.lua", digest_a}}, {{"foo.lua"}, {}, {}}},
      {"byte order",
       {{"a.lua", digest_a}, {"Z.lua", digest_a}, {"a/b", digest_a}, {"a.txt", digest_a}},
       {{"x", digest_a}},
       {{"Z.lua", "a.lua", "a.txt", "a/b"}, {}, {}}},
      {"new and modified in key order",
       {{"z.lua", digest_a}, {"a/b.txt", digest_a}, {"m.txt", digest_a}, {"same", digest_a}},
       {{"m.txt", digest_b}, {"same", digest_a}, {"local-only", digest_b}},
       {{"a/b.txt", "z.lua"}, {"m.txt"}, {}}},
      {"the empty name is measured, then dropped",
       {{"", digest_a}, {"a", digest_a}},
       {{"a", digest_b}},
       {{}, {"a"}, {}}},
      {"an empty name of another length fails the test",
       {{"", "x"}, {"a", digest_a}},
       {{"a", digest_a}},
       {{}, {}, lengths}},
      {"placeholder in the snapshot",
       {{"a", digest_a}, {"b", digest_a}},
       {{"a", placeholder}, {"b", digest_b}},
       {{}, {"b"}, {}}},
      {"placeholder in the manifest",
       {{"a", placeholder}, {"b", digest_a}},
       {{"a", digest_b}, {"b", digest_a}},
       {{}, {}, {}}},
      {"a placeholder entry missing locally is still new",
       {{"a", digest_a}, {"n", placeholder}},
       {{"a", digest_a}},
       {{"n"}, {}, {}}},
      {"everything agrees", {{"a", digest_a}}, {{"a", digest_a}}, {{}, {}, {}}},
  };
  for (const auto& c : cases) {
    Outcome got = compare(c.manifest, c.snapshot);
    EXPECT_EQ(got.failure, c.outcome.failure) << c.name;
    EXPECT_EQ(got.new_files, c.outcome.new_files) << c.name;
    EXPECT_EQ(got.modified_files, c.outcome.modified_files) << c.name;
  }
}

TEST(ChangeDetection, CountsLineAndDownloadList) {
  ChangeSet changes{{"a/b.txt", "z.lua"}, {"m.txt"}};
  EXPECT_EQ(counts_line(changes), "Done. 2 new files, 1 modified files.");
  EXPECT_EQ(counts_line(ChangeSet{{"x"}, {}}), "Done. 1 new files, 0 modified files.");
  // The list is not sorted as a whole: "z.lua" is new, so it precedes the modified "m.txt".
  EXPECT_EQ(download_list(changes), (std::vector<RelativeName>{"a/b.txt", "z.lua", "m.txt"}));
}

}  // namespace
}  // namespace tessel
