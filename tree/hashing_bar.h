// The fixed-layout progress bar drawn on standard output while the tree
// hashing collects its files' digests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/os_error.h"

namespace tessel {

// Where the bar draws: standard output in the programs, a recorder in tests.
class BarOutput {
 public:
  virtual ~BarOutput() = default;
  virtual OsResult<void> write(std::string_view text) = 0;
  virtual OsResult<void> flush() = 0;
};

// Standard output; its writes go straight to the system, so a flush has
// nothing left to do.
class StandardOutputBar : public BarOutput {
 public:
  OsResult<void> write(std::string_view text) override;
  OsResult<void> flush() override;
};

inline constexpr std::size_t hashing_bar_width = 80;

// What one drawing shows.
struct BarState {
  std::uint64_t total = 0;
  std::uint64_t current = 0;
  std::string message;
  int tick_index = 0;  // 0 to 3
  bool tick_shown = true;
};

// The line of one drawing, without the carriage return, padded with spaces to
// hashing_bar_width bytes when shorter. elapsed is the time since the bar was
// created.
std::string hashing_bar_line(const BarState& state, std::chrono::nanoseconds elapsed);
// The same line appended to out, which a bar reuses from drawing to drawing.
void append_hashing_bar_line(std::string& out, const BarState& state, std::chrono::nanoseconds elapsed);

// The message shown for a job: its relative name and one space, with every
// line feed and carriage return in the name turned into a space.
std::string hashing_bar_message(std::string_view relative_name);

class HashingBar {
 public:
  // Notes the start time; draws nothing yet.
  HashingBar(std::uint64_t total, MonotonicClock clock, BarOutput& output);

  void set_message(std::string_view message);
  // Counts one job, moves the tick on and redraws.
  void advance();
  // Hides the tick, moves it on once more and redraws.
  void finish();
  // Overwrites the line with spaces and leaves the cursor after them.
  void clear();

  const BarState& state() const { return state_; }

 private:
  void put(std::string_view text);
  void redraw();

  BarState state_;
  MonotonicClock clock_;
  std::chrono::nanoseconds start_;
  BarOutput& output_;
  std::string drawing_;  // the carriage return and the line of the last drawing
};

}  // namespace tessel
