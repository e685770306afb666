// The terminal that the download bar draws on: standard error while it is an
// interactive terminal, or a recorder in tests.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tessel {

class BarTerminal {
 public:
  virtual ~BarTerminal() = default;
  // Blanks the rows_to_clear rows above the cursor (what the previous drawing
  // wrote), leaves the cursor at the start of the highest of them, then
  // writes text. Each drawing reaches the terminal in one piece, flushed.
  virtual void draw(std::size_t rows_to_clear, std::string_view text) = 0;
  // The terminal's width in columns, 0 when unknown.
  virtual std::size_t columns() const = 0;
};

// Standard error when it is an interactive terminal, otherwise nothing: the
// bar then writes nothing at all.
std::unique_ptr<BarTerminal> standard_error_terminal();

// One drawing for a terminal that takes escape sequences: back to the start
// of the line, then for each row to clear one row up and that row blanked,
// then text.
std::string escape_sequence_drawing(std::size_t rows_to_clear, std::string_view text);

}  // namespace tessel
