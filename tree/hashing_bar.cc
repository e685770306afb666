#include "tree/hashing_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/console.h"
#include "report/failure.h"

namespace tessel {

OsResult<void> StandardOutputBar::write(std::string_view text) { return write_stream(StdStream::out, text); }
OsResult<void> StandardOutputBar::flush() { return {}; }

namespace {

constexpr char tick_characters[] = {'\\', '|', '/', '-'};

std::string fixed(double value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The elapsed time in seconds is whole seconds plus nanoseconds / 10^9, summed
// in that way: dividing the nanosecond count as a whole can round the other
// way and change the time left shown ("28s" in place of "29s").
std::string time_left(const BarState& state, std::chrono::nanoseconds elapsed) {
  std::int64_t nanoseconds = std::max<std::int64_t>(elapsed.count(), 1);
  double seconds = static_cast<double>(nanoseconds / 1'000'000'000) +
                   static_cast<double>(nanoseconds % 1'000'000'000) / 1e9;
  double rate = static_cast<double>(state.current) / seconds;
  double left = (1.0 / rate) * static_cast<double>(state.total - state.current);
  if (left < 60.0) return fixed(left, "%.0f") + "s";
  return fixed(left / 60.0, "%.0f") + "m";
}

std::string bar_cells(const BarState& state, std::size_t size) {
  auto done = static_cast<std::size_t>(
      std::ceil(static_cast<double>(state.current) / static_cast<double>(state.total) * static_cast<double>(size)));
  if (done > size) done = size;
  std::size_t remaining = size - done;
  std::string bar = "[";
  if (done > 0 && remaining > 0) {
    bar.append(done - 1, '=');
    bar += '>';
  } else {
    bar.append(done, '=');
  }
  bar.append(remaining, '-');
  return bar + "]";
}

}  // namespace

std::string hashing_bar_line(const BarState& state, std::chrono::nanoseconds elapsed) {
  std::string prefix = state.message + std::to_string(state.current) + " / " + std::to_string(state.total) + " ";
  if (state.tick_shown) {
    prefix += tick_characters[state.tick_index % 4];
    prefix += ' ';
  }
  double percent =
      state.total == 0 ? 0.0 : static_cast<double>(state.current) / (static_cast<double>(state.total) / 100.0);
  std::string suffix = " " + fixed(percent, "%.2f") + " % ";
  if (state.current > 0 && state.current < state.total) suffix += time_left(state, elapsed);

  std::size_t parts = prefix.size() + suffix.size() + 3;
  std::string line = prefix;
  if (parts < hashing_bar_width && state.total > 0) line += bar_cells(state, hashing_bar_width - parts);
  line += suffix;
  if (line.size() < hashing_bar_width) line.append(hashing_bar_width - line.size(), ' ');
  return line;
}

std::string hashing_bar_message(std::string_view relative_name) {
  std::string message(relative_name);
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  return message + " ";
}

HashingBar::HashingBar(std::uint64_t total, MonotonicClock clock, BarOutput& output)
    : clock_(std::move(clock)), start_(clock_()), output_(output) {
  state_.total = total;
}

void HashingBar::set_message(std::string_view message) { state_.message = message; }

void HashingBar::put(std::string_view text) {
  if (!output_.write(text)) fail("write() fail");
  if (!output_.flush()) fail("flush() fail");
}

void HashingBar::advance() {
  ++state_.current;
  state_.tick_index = (state_.tick_index + 1) % 4;
  put("\r" + hashing_bar_line(state_, clock_() - start_));
}

void HashingBar::finish() {
  state_.tick_shown = false;
  state_.tick_index = (state_.tick_index + 1) % 4;
  put("\r" + hashing_bar_line(state_, clock_() - start_));
}

void HashingBar::clear() {
  put("\r" + std::string(hashing_bar_width, ' '));
  put("");
}

}  // namespace tessel
