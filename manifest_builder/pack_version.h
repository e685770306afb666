// The dated version stamp year.month.day.patch kept in the version file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/expected.h"

namespace tessel {

// Why a part of a stamp is not an integer of its field's width.
enum class IntErrorKind { empty, invalid_digit, overflow, underflow };

struct ParseIntError {
  IntErrorKind kind;
  bool operator==(const ParseIntError&) const = default;
};

// "ParseIntError { kind: Overflow }" and the like.
std::string diagnostic_form(const ParseIntError& error);

enum class StampField { year, month, day, patch };

// Why a text is not a stamp: the field whose part failed to convert, or the
// first field whose part is missing (no conversion error then).
struct StampFault {
  StampField field;
  std::optional<ParseIntError> conversion;

  // The fixed text that names the failing field.
  std::string fixed_text() const;
  // The whole failure text of the report that ends the run.
  std::string failure_text() const;
};

struct PackVersion {
  std::int16_t year = 0;
  std::int8_t month = 0;
  std::int8_t day = 0;
  std::int8_t patch = 0;

  // The stamp a text denotes; a text that is not one ends the run.
  static PackVersion parse(std::string_view text);
  // Today's local date with patch 1.
  static PackVersion today();
  // Advances the stamp to today's local date: the next patch on the same
  // day, patch 1 on any other.
  void bump();
  // Advances the stamp as bump does, with date as today.
  void bump_to(const CalendarDate& date);
  // year.month.day.patch in signed decimal, nothing around it.
  std::string to_text() const;

  bool operator==(const PackVersion&) const = default;
};

// The stamp a text denotes, or why it is none. White space around the text
// and around each part is allowed; parts after the fourth are ignored.
Expected<PackVersion, StampFault> read_pack_version(std::string_view text);

}  // namespace tessel
