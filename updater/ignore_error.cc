/*
 * Renders an IgnoreError as text; with two alternatives, whatever is not an IoError is taken as
 * PatternSyntax.
 */
#include "updater/ignore_error.h"

namespace tessel {

std::string IgnoreError::message() const {
  if (const auto* io = std::get_if<IoError>(&error_)) return io->display();
  const auto& syntax = std::get<PatternSyntax>(error_);
  return "Pattern syntax error near position " + std::to_string(syntax.position) + ": " + syntax.reason;
}

}  // namespace tessel
