/*
 * Turns download progress into one line of text and decides when that line is drawn. A change of
 * position is timed by DownloadEstimate, whose mean over recent samples gives the time left;
 * line() joins it with the counts, the message and the cells. Changes update the state first and
 * then pass through request_drawing, which drops drawings that come too soon. The status leaves
 * in_progress once, through finish or abandon, and last_rows_ remembers how many rows the next
 * drawing must clear.
 */
#include "updater/download_bar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel {

std::string download_bar_cells(std::uint64_t position, std::uint64_t length) {
  // Single precision on purpose: the cells must come out as the bar has
  // always drawn them, and near a cell's edge a float and a double disagree.
  float fraction = 1.0f;
  // A length of 0 skips the division and keeps the full fraction; the clamp covers a position past
  // the length.
  if (length != 0)
    fraction = position == 0 ? 0.0f : std::clamp(static_cast<float>(position) / static_cast<float>(length), 0.0f, 1.0f);
  constexpr float cells = static_cast<float>(download_bar_cell_count);
  std::size_t filled = std::min(static_cast<std::size_t>(fraction * cells), download_bar_cell_count);
  // The head shows a start too small to fill a cell: 1 of 21 gives 0.95 cells, so none filled and
  // one head. It is added only while a cell is free, so the subtraction below can't wrap.
  std::size_t head = fraction > 0.0f && filled < download_bar_cell_count ? 1 : 0;
  return std::string(filled, '#') + std::string(head, '>') + std::string(download_bar_cell_count - filled - head, '-');
}

std::string remaining_time_text(std::uint64_t seconds) {
  struct Unit {
    std::uint64_t seconds;
    char letter;
  };
  // Must stay ordered from largest to smallest, as the first unit that fits wins: 119 falls
  // through to 60 and gives "1m".
  static constexpr Unit units[] = {{31'536'000, 'y'}, {604'800, 'w'}, {86'400, 'd'}, {3'600, 'h'}, {60, 'm'}, {1, 's'}};
  for (const Unit& unit : units)
    if (seconds >= unit.seconds) return std::to_string(seconds / unit.seconds) + unit.letter;
  return "0s";
}

std::string download_bar_line(std::uint64_t position, std::uint64_t length, std::string_view message,
                              std::uint64_t remaining_seconds) {
  return std::to_string(position) + "/" + std::to_string(length) + " - " + std::string(message) +
         " Remaining: " + remaining_time_text(remaining_seconds) + " " + download_bar_cells(position, length);
}

std::size_t rows_taken(std::string_view line, std::size_t columns) {
  std::size_t characters = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a multibyte character
  // counts once.
  for (char c : line)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  if (columns == 0 || characters == 0) return 1;
  // Division rounded up: 81 characters at 80 columns give 160 / 80, 2 rows.
  return (characters + columns - 1) / columns;
}

void DownloadEstimate::sample(std::chrono::nanoseconds now, std::uint64_t position) {
  double value = 0.0;
  if (!reference_) {
    reference_ = Reference{now, position};
  } else if (position > reference_->position) {
    // Whole seconds plus the nanoseconds over them, as the other bar counts
    // elapsed time; a clock that went back counts as no time.
    std::int64_t elapsed = std::max<std::int64_t>((now - reference_->instant).count(), 0);
    double seconds = static_cast<double>(elapsed / 1'000'000'000) + static_cast<double>(elapsed % 1'000'000'000) / 1e9;
    value = seconds / static_cast<double>(position - reference_->position);
  }
  // Once the ring is full this overwrites the oldest sample: the eleventh, with taken_ at 10,
  // lands in slot 0.
  ring_[taken_ % ring_size] = value;
  ++taken_;
}

double DownloadEstimate::mean_seconds() const {
  std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(taken_, ring_size));
  if (kept == 0) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < kept; ++i) sum += ring_[i];
  return sum / static_cast<double>(kept);
}

std::uint64_t DownloadEstimate::remaining_seconds(std::uint64_t files_left) const {
  double seconds = mean_seconds() * static_cast<double>(files_left);
  // Taken to whole nanoseconds first, as a duration holds it; times beyond
  // what nanoseconds hold are rounded down in seconds instead.
  if (seconds < 9e9) {
    // Below 9e9 seconds the nanoseconds and the added 0.75 s fit in 64 bits. A quarter second
    // gives 250,000,000 + 750,000,000, exactly 1 s; one nanosecond less gives 0.
    auto nanoseconds = static_cast<std::uint64_t>(seconds * 1e9);
    return (nanoseconds + 750'000'000) / 1'000'000'000;
  }
  constexpr auto most = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
  double whole = std::floor(seconds + 0.75);
  // As a double, the largest 64-bit value rounds up to 2^64, so equality must take the limit too;
  // converting such a double would be undefined.
  return whole >= most ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(whole);
}

DownloadBar::DownloadBar(std::uint64_t length, MonotonicClock clock, BarTerminal* terminal)
    : length_(length), clock_(std::move(clock)), terminal_(terminal), before_report_([this] { abandon(); }) {}

DownloadBar::~DownloadBar() { abandon(); }

std::string DownloadBar::line() const {
  // A position past the length would wrap the unsigned subtraction, so it counts as nothing left.
  std::uint64_t left = length_ > position_ ? length_ - position_ : 0;
  std::uint64_t remaining = status_ == Status::in_progress ? estimate_.remaining_seconds(left) : 0;
  return download_bar_line(position_, length_, message_, remaining);
}

void DownloadBar::set_message(std::string message) {
  message_ = std::move(message);
  request_drawing(false);
}

void DownloadBar::increase_position(std::uint64_t count) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // Compared by subtraction because position_ + count could itself overflow.
  set_position(position_ > most - count ? most : position_ + count);
  request_drawing(false);
}

void DownloadBar::set_position(std::uint64_t position) {
  // An unchanged position adds no sample, so finishing a list already at its length leaves the
  // estimate alone.
  if (position == position_) return;
  estimate_.sample(clock_(), position);
  position_ = position;
}

void DownloadBar::finish() {
  if (status_ != Status::in_progress) return;
  message_ = "downloaded";
  set_position(length_);
  // Set before the drawing, since line() shows 0 s left only when the bar is no longer in
  // progress.
  status_ = Status::finished;
  request_drawing(true);
}

void DownloadBar::abandon() {
  if (status_ != Status::in_progress) return;
  status_ = Status::abandoned;
  request_drawing(true);
}

void DownloadBar::make_room() {
  if (terminal_ == nullptr || status_ != Status::in_progress || !last_drawing_) return;
  terminal_->draw(last_rows_, {});
  // With no rows to clear and no last drawing, the next one leaves the message written in between
  // untouched and isn't held back by the gap.
  last_rows_ = 0;
  last_drawing_.reset();
}

// The last drawing (finished or abandoned) is always made; after it, none.
void DownloadBar::request_drawing(bool last) {
  if (terminal_ == nullptr || (status_ != Status::in_progress && !last)) return;
  std::chrono::nanoseconds now = clock_();
  // The gap must be exceeded: at exactly 66 ms the drawing is dropped. It isn't queued, but the
  // state is kept and shows in the next one made.
  bool due = last || !last_drawing_ || now - *last_drawing_ > download_bar_least_gap;
  if (!due) return;
  if (status_ == Status::abandoned) {
    if (last_drawing_) terminal_->draw(last_rows_, {});
    last_rows_ = 0;
  } else {
    std::string text = line();
    // Rows are counted at the width in force now and kept for the next clearing, even if the
    // terminal is resized meanwhile.
    std::size_t rows = rows_taken(text, terminal_->columns());
    terminal_->draw(last_rows_, text + "\n");
    last_rows_ = rows;
  }
  last_drawing_ = now;
}

}  // namespace tessel
