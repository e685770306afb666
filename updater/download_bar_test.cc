#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "updater/download_bar.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;

std::string cells(std::size_t filled, std::size_t head) {
  return std::string(filled, '#') + std::string(head, '>') + std::string(20 - filled - head, '-');
}

TEST(DownloadBarCells, FractionOfTwentyCells) {
  struct Case {
    std::uint64_t position, length;
    std::string expected;
  };
  const std::vector<Case> cases{
      {0, 10, cells(0, 0)},
      {3, 10, cells(6, 1)},
      {1, 3, cells(6, 1)},
      {2, 3, cells(13, 1)},
      {1, 20, cells(1, 1)},
      {19, 20, cells(19, 1)},
      {1, 21, cells(0, 1)},
      {10, 10, cells(20, 0)},
      {11, 10, cells(20, 0)},  // held at 1
      {0, 0, cells(20, 0)},    // an empty bar is full, whatever its position
      {5, 0, cells(20, 0)},
      // In single precision 8388608 / 33554433 is 0.25 and fills 5 cells; in
      // double precision it stays below 0.25 and fills 4.
      {8388608, 33554433, cells(5, 1)},
      {std::numeric_limits<std::uint64_t>::max() - 1, std::numeric_limits<std::uint64_t>::max(), cells(20, 0)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(download_bar_cells(c.position, c.length), c.expected) << c.position << "/" << c.length;
}

TEST(DownloadBarRemainingTime, LargestUnitThatFits) {
  struct Case {
    std::uint64_t seconds;
    std::string text;
  };
  const std::vector<Case> cases{
      {0, "0s"},           {1, "1s"},
      {59, "59s"},         {60, "1m"},
      {119, "1m"},         {3'599, "59m"},
      {3'600, "1h"},       {7'200, "2h"},
      {86'399, "23h"},     {86'400, "1d"},
      {604'799, "6d"},     {604'800, "1w"},
      {31'535'999, "52w"}, {31'536'000, "1y"},
      {94'608'000, "3y"},  {std::numeric_limits<std::uint64_t>::max(), "584942417355y"},
  };
  for (const auto& c : cases) EXPECT_EQ(remaining_time_text(c.seconds), c.text) << c.seconds;
}

TEST(DownloadBarLine, Template) {
  EXPECT_EQ(download_bar_line(3, 10, "worlds/x.xml", 125), "3/10 - worlds/x.xml Remaining: 2m ######>-------------");
  EXPECT_EQ(download_bar_line(0, 0, "downloaded", 0), "0/0 - downloaded Remaining: 0s ####################");
  // The message goes in unchanged, braces and all.
  EXPECT_EQ(download_bar_line(1, 2, "{eta} caf\xC3\xA9", 0),
            "1/2 - {eta} caf\xC3\xA9 Remaining: 0s ##########>---------");
}

TEST(DownloadEstimate, SamplesAndTimeLeft) {
  DownloadEstimate estimate;
  EXPECT_EQ(estimate.mean_seconds(), 0.0);
  EXPECT_EQ(estimate.remaining_seconds(1000), 0u);  // only the 0.75 s, dropped
  // The first change sets the reference and samples 0.
  estimate.sample(10s, 1);
  EXPECT_EQ(estimate.mean_seconds(), 0.0);
  // 3 s after the reference, 2 files past it: 1.5 s a file.
  estimate.sample(13s, 3);
  EXPECT_DOUBLE_EQ(estimate.mean_seconds(), 0.75);
  // Back at the reference's position: 0.
  estimate.sample(14s, 1);
  EXPECT_DOUBLE_EQ(estimate.mean_seconds(), 0.5);
  // 0.5 s a file times 2, plus 0.75, is 1.75: 1 s shown.
  EXPECT_EQ(estimate.remaining_seconds(2), 1u);
  EXPECT_EQ(estimate.remaining_seconds(0), 0u);
  EXPECT_EQ(estimate.remaining_seconds(200), 100u);
}

TEST(DownloadEstimate, QuarterSecondAndTheThreeQuartersMakeOneSecond) {
  DownloadEstimate estimate;
  estimate.sample(0s, 1);
  estimate.sample(500ms, 2);  // 0.5, mean 0.25
  EXPECT_EQ(estimate.remaining_seconds(1), 1u);
  DownloadEstimate under;
  under.sample(0s, 1);
  under.sample(499'999'998ns, 2);  // mean just below 0.25
  EXPECT_EQ(under.remaining_seconds(1), 0u);
}

TEST(DownloadEstimate, RingKeepsTheLatestTenSamples) {
  DownloadEstimate estimate;
  estimate.sample(0s, 0);  // the reference, sample 0
  for (std::uint64_t file = 1; file <= 9; ++file) estimate.sample(std::chrono::seconds(file), file);
  // Nine samples of 1 s and the first 0.
  EXPECT_DOUBLE_EQ(estimate.mean_seconds(), 0.9);
  EXPECT_EQ(estimate.remaining_seconds(10), 9u);
  // The eleventh replaces the oldest, the 0.
  estimate.sample(10s, 10);
  EXPECT_DOUBLE_EQ(estimate.mean_seconds(), 1.0);
  EXPECT_EQ(estimate.remaining_seconds(10), 10u);
  // The twelfth replaces the first 1 s sample; samples stay measured from
  // the reference: 22 s over 11 files.
  estimate.sample(22s, 11);
  EXPECT_DOUBLE_EQ(estimate.mean_seconds(), 1.1);
}

TEST(DownloadEstimate, LongTimesShowInYears) {
  DownloadEstimate estimate;
  estimate.sample(0s, 1);
  estimate.sample(std::chrono::hours(24 * 365), 2);  // samples 0 and a year: half a year a file
  EXPECT_EQ(remaining_time_text(estimate.remaining_seconds(1'000)), "500y");
}

TEST(DownloadBarRows, WrappedLineTakesMoreRows) {
  struct Case {
    std::string line;
    std::size_t columns, rows;
  };
  const std::vector<Case> cases{
      {"", 80, 1},
      {std::string(80, 'x'), 80, 1},
      {std::string(81, 'x'), 80, 2},
      {std::string(161, 'x'), 80, 3},
      {std::string(500, 'x'), 0, 1},  // width unknown
  };
  for (const auto& c : cases) EXPECT_EQ(rows_taken(c.line, c.columns), c.rows) << c.line.size() << "/" << c.columns;
  // Characters count, not bytes: 80 two-byte letters fill one row.
  std::string accented;
  for (int i = 0; i < 80; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(rows_taken(accented, 80), 1u);
  EXPECT_EQ(rows_taken(accented + "x", 80), 2u);
}

TEST(EscapeSequenceDrawing, ClearsRowsThenWrites) {
  EXPECT_EQ(escape_sequence_drawing(0, "a\n"), "a\n");
  EXPECT_EQ(escape_sequence_drawing(1, "b\n"), "\r\x1b[A\x1b[2Kb\n");
  EXPECT_EQ(escape_sequence_drawing(2, ""), "\r\x1b[A\x1b[2K\x1b[A\x1b[2K");
}

// Records each drawing: the rows it cleared and the text it wrote.
class RecordingTerminal : public BarTerminal {
 public:
  struct Drawing {
    std::size_t cleared;
    std::string text;
    bool operator==(const Drawing&) const = default;
  };
  void draw(std::size_t rows_to_clear, std::string_view text) override {
    drawings.push_back({rows_to_clear, std::string(text)});
  }
  std::size_t columns() const override { return width; }
  std::vector<Drawing> drawings;
  std::size_t width = 80;
};

// A clock the test sets by hand.
struct SettableClock {
  std::chrono::nanoseconds now = 7s;  // any start
  MonotonicClock reading() {
    return [this] { return now; };
  }
};

using Drawings = std::vector<RecordingTerminal::Drawing>;

TEST(DownloadBar, EmptyListStillDrawsTheFinalLine) {
  RecordingTerminal terminal;
  SettableClock clock;
  DownloadBar bar(0, clock.reading(), &terminal);
  EXPECT_TRUE(terminal.drawings.empty());  // creating it draws nothing
  bar.finish();
  EXPECT_EQ(terminal.drawings, (Drawings{{0, "0/0 - downloaded Remaining: 0s ####################\n"}}));
}

TEST(DownloadBar, ThreeFilesAsTheyUsuallyGo) {
  RecordingTerminal terminal;
  SettableClock clock;
  DownloadBar bar(3, clock.reading(), &terminal);
  // The first drawing is the message's; the position change right after it
  // falls within 66 ms and is dropped.
  bar.set_message("a");
  bar.increase_position();
  clock.now += 500ms;
  bar.set_message("b");
  clock.now += 1ms;
  bar.increase_position();
  clock.now += 499ms;
  bar.set_message("c");
  bar.increase_position();
  clock.now += 500ms;
  bar.finish();
  EXPECT_EQ(terminal.drawings, (Drawings{
                                   {0, "0/3 - a Remaining: 0s --------------------\n"},
                                   {1, "1/3 - b Remaining: 0s ######>-------------\n"},
                                   // samples 0 and 0.501 s: 0.2505 s for the one file left, plus 0.75
                                   {1, "2/3 - c Remaining: 1s #############>------\n"},
                                   {1, "3/3 - downloaded Remaining: 0s ####################\n"},
                               }));
}

TEST(DownloadBar, DrawsOnlyWhenMoreThan66msHavePassed) {
  RecordingTerminal terminal;
  SettableClock clock;
  DownloadBar bar(100, clock.reading(), &terminal);
  bar.set_message("first");
  clock.now += 66ms;
  bar.set_message("at 66 ms: dropped, not deferred");
  clock.now += 1ns;
  bar.increase_position();  // over 66 ms since the first drawing
  clock.now += 66ms;
  bar.increase_position();
  ASSERT_EQ(terminal.drawings.size(), 2u);
  EXPECT_EQ(terminal.drawings[1].text.substr(0, 24), "1/100 - at 66 ms: droppe");
  // The last drawing is always made, however soon.
  bar.finish();
  ASSERT_EQ(terminal.drawings.size(), 3u);
  EXPECT_EQ(terminal.drawings[2],
            (RecordingTerminal::Drawing{1, "100/100 - downloaded Remaining: 0s ####################\n"}));
  // Nothing after the end.
  clock.now += 1s;
  bar.set_message("late");
  bar.abandon();
  EXPECT_EQ(terminal.drawings.size(), 3u);
}

TEST(DownloadBar, TimeLeftComesFromTheSamplesNotTheClock) {
  RecordingTerminal terminal;
  SettableClock clock;
  DownloadBar bar(5, clock.reading(), &terminal);
  bar.set_message("a");
  bar.increase_position();
  clock.now += 2s;
  bar.increase_position();  // samples 0 and 2 s: 1 s a file, 3 left, 3.75 s
  EXPECT_EQ(terminal.drawings.back().text, "2/5 - a Remaining: 3s ########>-----------\n");
  clock.now += 1h;
  bar.set_message("a");  // no new sample: the same time left
  EXPECT_EQ(terminal.drawings.back().text, "2/5 - a Remaining: 3s ########>-----------\n");
}

TEST(DownloadBar, AbandonedBarBlanksItsLineAndDrawsNothingMore) {
  RecordingTerminal terminal;
  SettableClock clock;
  DownloadBar bar(3, clock.reading(), &terminal);
  bar.set_message("a");
  bar.increase_position();
  bar.abandon();  // at once: the last drawing is always made
  EXPECT_EQ(terminal.drawings, (Drawings{{0, "0/3 - a Remaining: 0s --------------------\n"}, {1, ""}}));
  clock.now += 1s;
  bar.set_message("b");
  bar.finish();
  EXPECT_EQ(terminal.drawings.size(), 2u);
}

// A skipped name's line takes the bar's place; the bar is drawn again below
// it at the next change, without clearing that line.
TEST(DownloadBar, MakingRoomBlanksTheBarAndDrawsAfreshBelow) {
  RecordingTerminal terminal;
  SettableClock clock;
  DownloadBar bar(3, clock.reading(), &terminal);
  bar.make_room();  // nothing drawn yet: nothing to blank
  EXPECT_TRUE(terminal.drawings.empty());
  bar.set_message("a");
  bar.make_room();
  clock.now += 1ms;
  bar.set_message("b");
  clock.now += 1ms;
  bar.increase_position();  // within 66 ms of the fresh drawing: dropped
  EXPECT_EQ(terminal.drawings, (Drawings{{0, "0/3 - a Remaining: 0s --------------------\n"},
                                         {1, ""},
                                         {0, "0/3 - b Remaining: 0s --------------------\n"}}));
  bar.make_room();
  bar.abandon();  // the line is blank already
  EXPECT_EQ(terminal.drawings.size(), 4u);
}

TEST(DownloadBar, AbandonedBeforeAnyDrawingWritesNothing) {
  RecordingTerminal terminal;
  SettableClock clock;
  { DownloadBar bar(3, clock.reading(), &terminal); }
  EXPECT_TRUE(terminal.drawings.empty());
}

TEST(DownloadBar, GoingWhileInProgressAbandonsButAFinishedBarStays) {
  RecordingTerminal terminal;
  SettableClock clock;
  {
    DownloadBar bar(3, clock.reading(), &terminal);
    bar.set_message("a");
  }
  EXPECT_EQ(terminal.drawings.back(), (RecordingTerminal::Drawing{1, ""}));
  RecordingTerminal finished;
  {
    DownloadBar bar(1, clock.reading(), &finished);
    bar.finish();
  }
  EXPECT_EQ(finished.drawings.size(), 1u);
}

TEST(DownloadBar, WrappedLineIsClearedRowByRow) {
  RecordingTerminal terminal;
  terminal.width = 20;
  SettableClock clock;
  DownloadBar bar(2, clock.reading(), &terminal);
  bar.set_message("a/long/name.xml");  // 56 characters: 3 rows of 20
  clock.now += 1s;
  bar.set_message("b");  // 42 characters: 3 rows
  terminal.width = 50;
  clock.now += 1s;
  bar.abandon();
  ASSERT_EQ(terminal.drawings.size(), 3u);
  EXPECT_EQ(terminal.drawings[1].cleared, 3u);
  EXPECT_EQ(terminal.drawings[2].cleared, 3u);
}

TEST(DownloadBar, WithoutATerminalItKeepsCountButDrawsNothing) {
  SettableClock clock;
  DownloadBar bar(2, clock.reading(), nullptr);
  bar.set_message("a");
  bar.increase_position();
  EXPECT_EQ(bar.line(), "1/2 - a Remaining: 0s ##########>---------");
  bar.finish();
  EXPECT_EQ(bar.line(), "2/2 - downloaded Remaining: 0s ####################");
}

TEST(DownloadBar, PositionStopsAtTheLargestValue) {
  SettableClock clock;
  DownloadBar bar(std::numeric_limits<std::uint64_t>::max(), clock.reading(), nullptr);
  bar.increase_position(std::numeric_limits<std::uint64_t>::max() - 1);
  bar.increase_position(5);
  EXPECT_EQ(bar.position(), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace tessel
