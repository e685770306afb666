/*
 * Runs failure_probe as a separate process for each case and checks its exit status and what it
 * wrote to the two output streams. A real process is needed because the status comes from
 * run_program, and because the backtrace setting and the note's shown flag are kept once per
 * process. The probe's first argument picks the failure and its second the program whose wording
 * is used.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "platform/test_support.h"

namespace tessel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

ProcessOutput probe(std::vector<std::string> args, std::map<std::string, std::string> environment = {}) {
  ScratchFolder folder;
  // emplace leaves an entry that the caller passed as it is, so BacktraceSetting's own value wins
  // over this default.
  environment.emplace("TESSEL_BACKTRACE", "");
  return run_captured(sibling_program("failure_probe"), args, folder.path(), RunOptions{false, environment});
}

const std::string updater_note =
    "note: Run with `TESSEL_BACKTRACE=1` environment variable to display a backtrace.\n";

// The note line, escaped for a pattern.
std::string note_pattern() { return std::regex_replace(updater_note, std::regex(R"([.`\\^$|()\[\]{}*+?])"), "\\$&"); }

// regex_match has to cover the whole text, so a second report or a stray line after the note fails
// the match.
bool full_match(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// The location part "file:line:column" of a report's first line.
std::string location_of(const std::string& report) {
  // The match starts at the quote and comma that close the failure text. The file part may hold
  // colons itself: "', C:/a/failure.cc:12:5" gives "C:/a/failure.cc:12:5". A report without a
  // location gives an empty string.
  std::smatch match;
  std::regex pattern("', ([^\n]+:[0-9]+:[0-9]+)\n");
  if (!std::regex_search(report, match, pattern)) return {};
  return match[1];
}

TEST(FailureReport, WorkerFailureGivesOneUnnamedReportAndStatus101) {
  auto run = probe({"worker"});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(full_match(run.err, "thread '<unnamed>' panicked at 'a worker's failure', [^\n]*failure_probe.cc:[0-9]+:[0-9]+\n" +
                                       note_pattern()))
      << run.err;
}

TEST(FailureReport, NoteLineOnlyInTheFirstReportAndNamedThreads) {
  auto run = probe({"named"});
  EXPECT_EQ(run.status, 101);
  auto first = run.err.find("thread 'fetcher' panicked at 'a named thread's failure', ");
  auto second = run.err.find("thread 'main' panicked at 'and then the main thread's', ");
  ASSERT_NE(first, std::string::npos) << run.err;
  ASSERT_NE(second, std::string::npos) << run.err;
  EXPECT_LT(first, second);
  // Equal first and last positions mean at most one note. With no note both would be npos, which
  // the next check rejects, as npos is not below second.
  EXPECT_EQ(run.err.find("note: "), run.err.rfind("note: "));
  EXPECT_LT(run.err.find("note: "), second);
}

TEST(FailureReport, FormsOfTheFailureText) {
  struct Case {
    std::string mode;
    std::string text_pattern;
  };
  // The system's error code and message are left open in the patterns; only the kind is fixed.
  // "generic" passes no text, so result_check_failed puts in its default one.
  const std::vector<Case> cases{
      {"worded", "Can't read entry in current directory: entity not found"},
      {"result", "Fixed text\\.: Os \\{ code: [0-9]+, kind: NotFound, message: \"[^\"]+\" \\}"},
      {"generic", "a result that had to succeed was an error: Os \\{ code: [0-9]+, kind: NotFound, message: \"[^\"]+\" \\}"},
      {"value", "a value that had to be present was absent"},
  };
  for (const auto& c : cases) {
    auto run = probe({c.mode});
    EXPECT_EQ(run.status, 101) << c.mode;
    EXPECT_TRUE(full_match(run.err, "thread 'main' panicked at '" + c.text_pattern + "', [^\n]+:[0-9]+:[0-9]+\n" +
                                         note_pattern()))
        << c.mode << ": " << run.err;
  }
}

// fail takes its location from a default argument, which is evaluated at the call, so "worded"
// points into the probe. The check templates go through result_check_failed and
// value_check_failed, which take the location inside their own bodies; hence every failed result
// check shares one line, and the value check has another. The substring checks also rule out that
// two empty locations compare equal.
TEST(FailureReport, ChecksReportTheirOwnLocationNotTheCallers) {
  std::string worded = location_of(probe({"worded"}).err);
  std::string result = location_of(probe({"result"}).err);
  std::string elsewhere = location_of(probe({"result-elsewhere"}).err);
  std::string generic = location_of(probe({"generic"}).err);
  std::string value = location_of(probe({"value"}).err);
  EXPECT_THAT(worded, HasSubstr("failure_probe.cc"));
  EXPECT_THAT(result, HasSubstr("failure.cc"));
  EXPECT_THAT(result, Not(HasSubstr("failure_probe.cc")));
  EXPECT_EQ(result, elsewhere);
  EXPECT_EQ(result, generic);
  EXPECT_THAT(value, HasSubstr("failure.cc"));
  EXPECT_NE(value, result);
}

TEST(FailureReport, BacktraceSetting) {
  struct Case {
    std::string value;
    bool note;
  };
  // "yes" stands for any text other than "0" and "full": it selects the short backtrace, just as
  // "1" does.
  for (const Case& c : std::vector<Case>{{"", true}, {"0", true}, {"1", false}, {"full", false}, {"yes", false}}) {
    auto run = probe({"worded"}, {{"TESSEL_BACKTRACE", c.value}});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err.find("note: ") != std::string::npos, c.note) << "'" << c.value << "': " << run.err;
    if (!c.note) {
      EXPECT_THAT(run.err, HasSubstr("stack backtrace:\n")) << c.value;
    }
  }
}

TEST(FailureReport, BuilderWordsTheNoteItsOwnWay) {
  auto run = probe({"worded", "builder"});
  EXPECT_EQ(run.status, 101);
  // The leading line feed shows that the note starts a line of its own after the report's first
  // line.
  EXPECT_THAT(run.err, HasSubstr("\nnote: Run with `TESSEL_BACKTRACE=1` for a backtrace.\n"));
}

TEST(FailureReport, CompletedRunKeepsItsOwnStatus) {
  // Without a mode no branch of the probe is taken, so it prints its line and returns 3, which
  // run_program passes on.
  auto run = probe({});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "printed before the failure\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace tessel::testing
