// The download bar: how far the download list has come and how long the
// rest may take, drawn on standard error while it is an interactive terminal.
//
// Its line is laid out by hand: the layout, the cells of the bar, the units
// of the time left and the pace of the drawings are fixed to the character,
// and no progress library here draws exactly this line.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "report/failure.h"
#include "updater/bar_terminal.h"

namespace tessel {

inline constexpr std::size_t download_bar_cell_count = 20;
// Drawings closer together than this are dropped, except the first and the
// last.
inline constexpr std::chrono::milliseconds download_bar_least_gap{66};

// The 20 cells: filled "#", one head ">" while the fraction is between 0 and
// 1, then empty "-". The fraction is position / length in single precision,
// 1 for a length of 0, held between 0 and 1.
std::string download_bar_cells(std::uint64_t position, std::uint64_t length);

// Whole seconds in the largest unit that fits: y (365 days), w, d, h, m, s,
// the count truncated and the letter right after it ("59s", "1m", "2h").
std::string remaining_time_text(std::uint64_t seconds);

// "{pos}/{len} - {msg} Remaining: {eta} {bar}".
std::string download_bar_line(std::uint64_t position, std::uint64_t length, std::string_view message,
                              std::uint64_t remaining_seconds);

// The terminal rows a line takes at a width of columns (0: unknown, one row),
// counting one column per character.
std::size_t rows_taken(std::string_view line, std::size_t columns);

// The time per file, from samples taken as the position changes.
class DownloadEstimate {
 public:
  // The position changed to position at the instant now. The first change
  // sets the reference and gives 0; later ones give the seconds since the
  // reference per file past the reference's position (0 for no file past it).
  // The ring keeps the 10 latest samples.
  void sample(std::chrono::nanoseconds now, std::uint64_t position);
  // The mean of the samples kept, 0 without any.
  double mean_seconds() const;
  // Whole seconds left for files_left more files: mean times files_left,
  // plus 0.75 s, the fraction dropped.
  std::uint64_t remaining_seconds(std::uint64_t files_left) const;

 private:
  static constexpr std::size_t ring_size = 10;
  struct Reference {
    std::chrono::nanoseconds instant;
    std::uint64_t position;
  };
  std::optional<Reference> reference_;
  std::array<double, ring_size> ring_{};
  std::uint64_t taken_ = 0;
};

class DownloadBar {
 public:
  // Draws nothing yet. Without a terminal the bar keeps its state but never
  // writes anything. The terminal must outlive the bar.
  DownloadBar(std::uint64_t length, MonotonicClock clock, BarTerminal* terminal);
  // A bar still in progress is abandoned.
  ~DownloadBar();
  DownloadBar(const DownloadBar&) = delete;
  DownloadBar& operator=(const DownloadBar&) = delete;

  void set_message(std::string message);
  // Adds count to the position, stopping at the largest value.
  void increase_position(std::uint64_t count = 1);
  // Message "downloaded", position = length, and a drawing that is always
  // made and stays on the screen.
  void finish();
  // Blanks the last drawing and draws nothing more. Call it before writing
  // the message of a stop, which then takes the bar's place on the screen; a
  // failure report abandons the bar by itself before it is written.
  void abandon();
  // Blanks the last drawing, so that a message line can be written where the
  // bar was; the next drawing, made whatever the time, comes below it.
  void make_room();

  std::uint64_t position() const { return position_; }
  const std::string& message() const { return message_; }
  // The line a drawing would show now.
  std::string line() const;

 private:
  enum class Status { in_progress, finished, abandoned };
  void set_position(std::uint64_t position);
  void request_drawing(bool last);

  std::uint64_t length_;
  std::uint64_t position_ = 0;
  std::string message_;
  Status status_ = Status::in_progress;
  DownloadEstimate estimate_;
  MonotonicClock clock_;
  BarTerminal* terminal_;
  std::optional<std::chrono::nanoseconds> last_drawing_;
  std::size_t last_rows_ = 0;
  BeforeFailureReport before_report_;
};

}  // namespace tessel
