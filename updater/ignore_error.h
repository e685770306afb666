// The error of reading an ignore list or of walking for it.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "platform/io_error.h"

namespace tessel {

class IgnoreError {
 public:
  static IgnoreError io(IoError error) { return IgnoreError(std::move(error)); }
  // position: index into the characters (code points) of the pattern text.
  static IgnoreError pattern_syntax(std::size_t position, std::string reason) {
    return IgnoreError(PatternSyntax{position, std::move(reason)});
  }

  bool is_io() const { return std::holds_alternative<IoError>(error_); }
  // An I/O error shows its display form; a pattern syntax error
  // "Pattern syntax error near position {}: {}".
  std::string message() const;

 private:
  struct PatternSyntax {
    std::size_t position;
    std::string reason;
  };
  explicit IgnoreError(std::variant<IoError, PatternSyntax> error) : error_(std::move(error)) {}

  std::variant<IoError, PatternSyntax> error_;
};

// A failed result check shows the error's message, not the I/O error's
// diagnostic form.
inline std::string diagnostic_form(const IgnoreError& error) { return error.message(); }

}  // namespace tessel
