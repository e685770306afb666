// Why the manifest reader stopped, and where.
#pragma once

#include <cstdint>
#include <string>

namespace tessel {

struct ManifestReadError {
  // The violation's message ("trailing comma"), or the display form of the
  // source's I/O error when a read failed.
  std::string message;
  // Lines count from 1; the column is the number of bytes read since the last
  // line feed. Both are 0 after a failed read.
  std::uint64_t line = 0;
  std::uint64_t column = 0;

  // Error("<message, quoted and escaped>", line: L, column: C)
  std::string diagnostic() const;

  bool operator==(const ManifestReadError&) const = default;
};

// So that result checks and the client error can insert it.
inline std::string diagnostic_form(const ManifestReadError& error) { return error.diagnostic(); }

}  // namespace tessel
