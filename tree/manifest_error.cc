/*
 * Joins the quoted message, line and column into the single text that diagnostic_form returns.
 */
#include "tree/manifest_error.h"

#include "platform/io_error.h"

namespace tessel {

std::string ManifestReadError::diagnostic() const {
  return "Error(" + quoted_for_diagnostic(message) + ", line: " + std::to_string(line) +
         ", column: " + std::to_string(column) + ")";
}

}  // namespace tessel
