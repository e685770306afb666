#include "updater/bar_terminal.h"

#include "platform/console.h"

namespace tessel {

std::string escape_sequence_drawing(std::size_t rows_to_clear, std::string_view text) {
  std::string drawing;
  if (rows_to_clear > 0) drawing += '\r';
  for (std::size_t row = 0; row < rows_to_clear; ++row) drawing += "\x1b[A\x1b[2K";
  drawing += text;
  return drawing;
}

namespace {

// A drawing that cannot be written is dropped: the bar only shows progress,
// and a terminal that takes no more text has nowhere to show a report either.
class StandardErrorTerminal : public BarTerminal {
 public:
  explicit StandardErrorTerminal(TerminalKind kind) : kind_(kind) {}

  void draw(std::size_t rows_to_clear, std::string_view text) override {
    if (kind_ == TerminalKind::console) {
      // The console's own calls move its cursor; the line follows in one write.
      (void)clear_console_rows_above(StdStream::err, rows_to_clear);
      if (!text.empty()) (void)write_stream(StdStream::err, text);
      return;
    }
    // write_stream goes straight to the system: nothing is left to flush.
    std::string drawing = escape_sequence_drawing(rows_to_clear, text);
    if (!drawing.empty()) (void)write_stream(StdStream::err, drawing);
  }

  std::size_t columns() const override { return terminal_columns(StdStream::err); }

 private:
  TerminalKind kind_;
};

}  // namespace

std::unique_ptr<BarTerminal> standard_error_terminal() {
  TerminalKind kind = terminal_kind(StdStream::err);
  if (kind == TerminalKind::none) return nullptr;
  return std::make_unique<StandardErrorTerminal>(kind);
}

}  // namespace tessel
