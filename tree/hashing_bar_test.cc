/*
 * Checks the progress bar's exact bytes without a console or real time. A recording output keeps
 * what the bar writes and the order of writes and flushes, and a clock set by hand fixes the
 * elapsed time that the time left is worked out from. The bar tests drive the counter through
 * these two, while the line tests pass a state and an elapsed time straight to the layout
 * function.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "report/failure.h"
#include "tree/hashing_bar.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;

// Records every write and flush; can be told to fail either.
class RecordingOutput : public BarOutput {
 public:
  OsResult<void> write(std::string_view text) override {
    // A failing call returns before it records anything, so writes and events hold successful
    // calls only.
    if (fail_write) return Unexpected{OsError{28}};
    writes.emplace_back(text);
    events += "w";
    return {};
  }
  OsResult<void> flush() override {
    if (fail_flush) return Unexpected{OsError{28}};
    events += "f";
    return {};
  }
  std::vector<std::string> writes;
  std::string events;
  bool fail_write = false;
  bool fail_flush = false;
};

// A clock the test sets by hand.
struct SettableClock {
  std::chrono::nanoseconds now = 5s;  // any start
  // The returned function reads now through this, so a bar sees later changes to it, and the clock
  // must outlive the bar.
  MonotonicClock reading() {
    return [this] { return now; };
  }
};

std::string spaces(std::size_t count) { return std::string(count, ' '); }

// With a total of zero the layout leaves out the brackets and cells, and 14 bytes of text are
// padded with 66 spaces to 80. The three write and flush pairs are one from finish and two from
// clear, whose second write is empty.
TEST(HashingBar, NoFilesDrawsTheCounterAndPercentOnlyThenClears) {
  RecordingOutput output;
  SettableClock clock;
  HashingBar bar(0, clock.reading(), output);
  bar.finish();
  bar.clear();
  std::string first = "0 / 0  0.00 % ";
  ASSERT_EQ(first.size(), 14u);
  std::vector<std::string> expected = {"\r" + first + spaces(66), "\r" + spaces(80), ""};
  EXPECT_EQ(output.writes, expected);
  EXPECT_EQ(output.events, "wfwfwf");
}

TEST(HashingBar, TheThirdOfTenFilesAsInTheExample) {
  RecordingOutput output;
  SettableClock clock;
  HashingBar bar(10, clock.reading(), output);
  bar.advance();
  bar.advance();
  // The first two drawings saw no time pass. At the third, 3 jobs in 1.2 s is 2.5 a second, so the
  // 7 left need 2.8 s, shown as 3s. The prefix of 23 bytes, the suffix of 11 and the 3 reserved
  // leave 43 cells.
  clock.now += 1200ms;
  bar.set_message(hashing_bar_message("scripts/a.lua"));
  bar.advance();
  std::string line = "scripts/a.lua 3 / 10 - [" + std::string(12, '=') + ">" + std::string(30, '-') + "] 30.00 % 3s";
  ASSERT_EQ(line.size(), 79u);
  EXPECT_EQ(output.writes.back(), "\r" + line + " ");
}

TEST(HashingBar, TenFilesTickInTurnAndEndWithTheFullBar) {
  RecordingOutput output;
  SettableClock clock;
  HashingBar bar(10, clock.reading(), output);
  // The order starts at '|' because advance moves the tick from 0 to 1 before its first drawing.
  const char ticks[] = {'|', '/', '-', '\\'};
  for (int i = 1; i <= 10; ++i) {
    clock.now += 100ms;
    bar.set_message(hashing_bar_message("f" + std::to_string(i)));
    bar.advance();
    std::string drawn = output.writes.back();
    std::string prefix = "\rf" + std::to_string(i) + " " + std::to_string(i) + " / 10 " + ticks[(i - 1) % 4] + " [";
    EXPECT_EQ(drawn.substr(0, prefix.size()), prefix) << i;
    // The carriage return and a line of 80 bytes.
    EXPECT_EQ(drawn.size(), 81u) << i;
  }
  // The last job's drawing: its tick, the full bar, 100.00 and no time left.
  std::string last_prefix = "f10 10 / 10 / ";
  std::string last_suffix = " 100.00 % ";
  // The cells take what the text leaves: 80 - (14 + 10 + 3) = 53 here, and 55 after finish, which
  // drops the tick and its space.
  std::size_t cells = 80 - (last_prefix.size() + last_suffix.size() + 3);
  EXPECT_EQ(output.writes.back(), "\r" + last_prefix + "[" + std::string(cells, '=') + "]" + last_suffix + " ");
  bar.finish();
  std::string final_prefix = "f10 10 / 10 ";
  cells = 80 - (final_prefix.size() + last_suffix.size() + 3);
  EXPECT_EQ(output.writes.back(), "\r" + final_prefix + "[" + std::string(cells, '=') + "]" + last_suffix + " ");
  // Ten advances leave the tick at 10 % 4 = 2, and finish moves it on once more though it is
  // hidden.
  EXPECT_EQ(bar.state().tick_index, 3);
}

struct LineCase {
  const char* label;
  BarState state;
  std::chrono::nanoseconds elapsed;
  std::string line;
};

TEST(HashingBarLine, Layouts) {
  // With this name the prefix is 79 bytes and the suffix 11, so the line is 90 bytes long and gets
  // no padding.
  const std::string long_name(70, 'n');
  const LineCase cases[] = {
      {"time left in minutes",
       {10, 1, "a ", 1, true},
       80s,
       "a 1 / 10 | [=====>" + std::string(48, '-') + "] 10.00 % 12m "},
      {"just under a minute in seconds",
       {2, 1, "", 1, true},
       59s,
       "1 / 2 | [" + std::string(28, '=') + ">" + std::string(28, '-') + "] 50.00 % 59s "},
      {"elapsed as whole seconds plus nanoseconds: 1 + 0.14 s gives 28.500000000000004 s left, not 28.499999999999996",
       {26, 1, "", 1, true},
       1140ms,
       "1 / 26 | [==>" + std::string(54, '-') + "] 3.85 % 29s "},
      {"3 of 5 done of 50 cells is 30 in doubles (with more precision than a double it is 31)",
       {5, 3, std::string(8, 'm'), 1, true},
       3s,
       std::string(8, 'm') + "3 / 5 | [" + std::string(29, '=') + ">" + std::string(20, '-') + "] 60.00 % 2s "},
      {"no time passed counts as one nanosecond",
       {4, 1, "", 1, true},
       0ns,
       "1 / 4 | [" + std::string(14, '=') + ">" + std::string(43, '-') + "] 25.00 % 0s "},
      {"a long message drops the bar and the line goes beyond 80",
       {3, 1, long_name + " ", 1, true},
       3s,
       long_name + " 1 / 3 |  33.33 % 6s"},
      {"prefix, suffix and 3 at 79 leave one cell",
       {10, 10, std::string(58, 'm'), 0, false},
       1s,
       std::string(58, 'm') + "10 / 10 [=] 100.00 %  "},
      {"prefix, suffix and 3 at exactly 80 drop the bar",
       {10, 10, std::string(59, 'm'), 0, false},
       1s,
       std::string(59, 'm') + "10 / 10  100.00 % " + spaces(3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hashing_bar_line(c.state, c.elapsed), c.line) << c.label;
  }
}

TEST(HashingBarLine, LengthsCountBytesSoNonAsciiNamesShortenTheBar) {
  // "é" is two bytes: the same name in ASCII letters gets one more cell.
  BarState accented{4, 4, "\xC3\xA9t\xC3\xA9 ", 0, false};
  // The prefixes are 12 and 10 bytes, which leaves 55 and 57 cells.
  BarState plain{4, 4, "ete ", 0, false};
  std::string with_accents = hashing_bar_line(accented, 1s);
  std::string without = hashing_bar_line(plain, 1s);
  EXPECT_EQ(with_accents.size(), 80u);
  EXPECT_EQ(without.size(), 80u);
  // All 4 of 4 are done, so every cell is '=' and counting them measures the bar's width.
  EXPECT_EQ(std::count(without.begin(), without.end(), '=') - std::count(with_accents.begin(), with_accents.end(), '='),
            2);
}

TEST(HashingBarMessage, LineEndsInANameBecomeSpaces) { EXPECT_EQ(hashing_bar_message("a\nb\rc.lua"), "a b c.lua "); }

// Constructing a bar draws nothing, so the failure can only come from the call under test. The
// first bar fails in the write; the second gets through its write and fails in the flush.
TEST(HashingBar, FailedWriteOrFlushIsAnUnexpectedFailure) {
  SettableClock clock;
  RecordingOutput write_fails;
  write_fails.fail_write = true;
  HashingBar first(1, clock.reading(), write_fails);
  EXPECT_THROW(first.advance(), FailureRaised);
  RecordingOutput flush_fails;
  flush_fails.fail_flush = true;
  HashingBar second(1, clock.reading(), flush_fails);
  EXPECT_THROW(second.clear(), FailureRaised);
}

}  // namespace
}  // namespace tessel
