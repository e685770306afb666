/*
 * Draws a one-line progress bar by writing a carriage return and then the whole line again over
 * the last one. HashingBar keeps the counts, message and tick, and passes them with the time since
 * its construction to a function that lays the line out as text. The text then goes to a
 * BarOutput, where a failed write or flush raises a failure. A caller sets the message before it
 * advances, since advancing redraws at once.
 */
#include "tree/hashing_bar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/console.h"
#include "report/failure.h"

namespace tessel {

OsResult<void> StandardOutputBar::write(std::string_view text) { return write_stream(StdStream::out, text); }
OsResult<void> StandardOutputBar::flush() { return {}; }

namespace {

constexpr char tick_characters[] = {'\\', '|', '/', '-'};

// Appends value in the printf format, which rounds as the C library does.
void append_fixed(std::string& out, double value, const char* format) {
  char text[64];
  // snprintf returns the length the full text needs, or a negative number on error, so the clamp
  // keeps the append within the 63 characters that text can hold.
  int length = std::snprintf(text, sizeof text, format, value);
  out.append(text, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
}

void append_number(std::string& out, std::uint64_t value) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// The elapsed time in seconds is whole seconds plus nanoseconds / 10^9, summed
// in that way: dividing the nanosecond count as a whole can round the other
// way and change the time left shown ("28s" in place of "29s").
void append_time_left(std::string& out, const BarState& state, std::chrono::nanoseconds elapsed) {
  // At least one nanosecond, so that the rate below never divides by zero.
  std::int64_t nanoseconds = std::max<std::int64_t>(elapsed.count(), 1);
  double seconds =
      static_cast<double>(nanoseconds / 1'000'000'000) + static_cast<double>(nanoseconds % 1'000'000'000) / 1e9;
  double rate = static_cast<double>(state.current) / seconds;
  double left = (1.0 / rate) * static_cast<double>(state.total - state.current);
  // The unit is chosen before rounding, so 59.7 seconds left prints as 60s, not 1m.
  if (left < 60.0) {
    append_fixed(out, left, "%.0fs");
  } else {
    append_fixed(out, left / 60.0, "%.0fm");
  }
}

void append_bar_cells(std::string& out, const BarState& state, std::size_t size) {
  // Rounding up shows progress from the first job on: 3 of 10 over 43 cells is 12.9, so 13 count
  // as done, drawn as 12 '=' and a '>', with 30 '-' behind them.
  auto done = static_cast<std::size_t>(
      std::ceil(static_cast<double>(state.current) / static_cast<double>(state.total) * static_cast<double>(size)));
  if (done > size) done = size;
  std::size_t remaining = size - done;
  out += '[';
  if (done > 0 && remaining > 0) {
    out.append(done - 1, '=');
    out += '>';
  } else {
    out.append(done, '=');
  }
  out.append(remaining, '-');
  out += ']';
}

}  // namespace

void append_hashing_bar_line(std::string& out, const BarState& state, std::chrono::nanoseconds elapsed) {
  std::size_t line_start = out.size();
  // No separator is added here, so the message has to bring its own trailing space.
  out += state.message;
  append_number(out, state.current);
  out += " / ";
  append_number(out, state.total);
  out += ' ';
  if (state.tick_shown) {
    out += tick_characters[state.tick_index % 4];
    out += ' ';
  }
  std::size_t prefix_size = out.size() - line_start;

  // The suffix is built after the prefix and moved behind the bar once its
  // length is known.
  double percent =
      state.total == 0 ? 0.0 : static_cast<double>(state.current) / (static_cast<double>(state.total) / 100.0);
  out += ' ';
  append_fixed(out, percent, "%.2f");
  out += " % ";
  // With nothing done the rate would be zero, and with everything done no time is left.
  if (state.current > 0 && state.current < state.total) append_time_left(out, state, elapsed);
  std::size_t suffix_size = out.size() - line_start - prefix_size;

  // The 3 covers the two brackets and one column kept free at the line's end.
  std::size_t parts = prefix_size + suffix_size + 3;
  // The strict comparison leaves at least one cell and keeps the unsigned subtraction from
  // wrapping; a zero total would be a divisor in the cells.
  if (parts < hashing_bar_width && state.total > 0) {
    std::string suffix = out.substr(line_start + prefix_size);
    out.resize(line_start + prefix_size);
    append_bar_cells(out, state, hashing_bar_width - parts);
    out += suffix;
  }
  std::size_t line_size = out.size() - line_start;
  if (line_size < hashing_bar_width) out.append(hashing_bar_width - line_size, ' ');
}

std::string hashing_bar_line(const BarState& state, std::chrono::nanoseconds elapsed) {
  std::string line;
  append_hashing_bar_line(line, state, elapsed);
  return line;
}

std::string hashing_bar_message(std::string_view relative_name) {
  std::string message(relative_name);
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  return message + " ";
}

// start_ is read through clock_, which works because the class declares clock_ first. The output
// is held by reference and must outlive the bar.
HashingBar::HashingBar(std::uint64_t total, MonotonicClock clock, BarOutput& output)
    : clock_(std::move(clock)), start_(clock_()), output_(output) {
  state_.total = total;
}

void HashingBar::set_message(std::string_view message) { state_.message = message; }

void HashingBar::put(std::string_view text) {
  if (!output_.write(text)) fail("write() fail");
  if (!output_.flush()) fail("flush() fail");
}

void HashingBar::redraw() {
  drawing_.assign(1, '\r');
  append_hashing_bar_line(drawing_, state_, clock_() - start_);
  put(drawing_);
}

void HashingBar::advance() {
  ++state_.current;
  state_.tick_index = (state_.tick_index + 1) % 4;
  redraw();
}

void HashingBar::finish() {
  state_.tick_shown = false;
  state_.tick_index = (state_.tick_index + 1) % 4;
  redraw();
}

void HashingBar::clear() {
  put("\r" + std::string(hashing_bar_width, ' '));
  put("");
}

}  // namespace tessel
