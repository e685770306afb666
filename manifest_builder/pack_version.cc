/*
 * Reads a dated stamp from text into four small signed integers, advances it by the calendar and
 * turns it back into text. read_pack_version does the parsing and returns the first fault it
 * meets, which PackVersion::parse turns into the end of the run. Advancing is done by bump_to on a
 * given date; bump only supplies the date from the clock.
 */
#include "manifest_builder/pack_version.h"

#include <limits>
#include <vector>

#include "platform/unicode_text.h"
#include "report/failure.h"

namespace tessel {

namespace {

std::string_view kind_name(IntErrorKind kind) {
  switch (kind) {
    case IntErrorKind::empty:
      return "Empty";
    case IntErrorKind::invalid_digit:
      return "InvalidDigit";
    case IntErrorKind::overflow:
      return "Overflow";
    case IntErrorKind::underflow:
      return "Underflow";
  }
  return "InvalidDigit";
}

std::string_view field_name(StampField field) {
  switch (field) {
    case StampField::year:
      return "year";
    case StampField::month:
      return "month";
    case StampField::day:
      return "day";
    case StampField::patch:
      return "patch";
  }
  return "patch";
}

// An optional sign and decimal digits, taken left to right; the first
// problem met decides the error.
template <class Int>
Expected<Int, ParseIntError> parse_integer(std::string_view part) {
  bool negative = false;
  if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
    negative = part.front() == '-';
    part.remove_prefix(1);
  }
  // A lone sign counts as empty too, just like a part with nothing in it.
  if (part.empty()) return Unexpected{ParseIntError{IntErrorKind::empty}};
  long value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return Unexpected{ParseIntError{IntErrorKind::invalid_digit}};
    int digit = c - '0';
    // Negative values are built by subtracting, so the lowest value is reached without passing
    // through a positive one that does not fit: "-128" goes -1, -12, -128 and is accepted for 8
    // bits, while "128" overflows.
    value = negative ? value * 10 - digit : value * 10 + digit;
    // The range is checked after each digit, which keeps value small enough for the next
    // multiplication however long the text is. It also settles which error wins: for 8 bits "200x"
    // is an overflow at the third digit, while "20x" is an invalid digit.
    if (value > std::numeric_limits<Int>::max()) return Unexpected{ParseIntError{IntErrorKind::overflow}};
    if (value < std::numeric_limits<Int>::min()) return Unexpected{ParseIntError{IntErrorKind::underflow}};
  }
  return static_cast<Int>(value);
}

// The result has at least one part: an empty text gives one empty part, so its year fails as empty
// and not as missing. Likewise "2018..9" has an empty second part. The parts are views into text
// and must not outlive it.
std::vector<std::string_view> split_at_full_stops(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto stop = text.find('.');
    parts.push_back(text.substr(0, stop));
    if (stop == std::string_view::npos) return parts;
    text.remove_prefix(stop + 1);
  }
}

}  // namespace

std::string diagnostic_form(const ParseIntError& error) {
  return "ParseIntError { kind: " + std::string(kind_name(error.kind)) + " }";
}

std::string StampFault::fixed_text() const {
  if (!conversion)
    return "The version has no " + std::string(field_name(field)) + " field; it must read year.month.day.patch";
  if (field == StampField::patch) return "Error converting the patch field of version into an integer.";
  return "Error converting the " + std::string(field_name(field)) + " field of version to an integer";
}

std::string StampFault::failure_text() const {
  if (!conversion) return fixed_text();
  return fixed_text() + ": " + diagnostic_form(*conversion);
}

Expected<PackVersion, StampFault> read_pack_version(std::string_view text) {
  std::vector<std::string_view> parts = split_at_full_stops(trim_white_space(text));
  PackVersion version;
  // Each field in turn: a missing part or a failed conversion stops here,
  // so the fields after it are not looked at.
  auto convert = [&]<class Int>(StampField field, Int& into) -> std::optional<StampFault> {
    // The enumerator's value is the index of its part, year 0 to patch 3, so the order of
    // StampField must stay the order of the text.
    auto index = static_cast<std::size_t>(field);
    if (index >= parts.size()) return StampFault{field, std::nullopt};
    auto value = parse_integer<Int>(trim_white_space(parts[index]));
    if (!value) return StampFault{field, value.error()};
    into = *value;
    return std::nullopt;
  };
  if (auto fault = convert(StampField::year, version.year)) return Unexpected{*fault};
  if (auto fault = convert(StampField::month, version.month)) return Unexpected{*fault};
  if (auto fault = convert(StampField::day, version.day)) return Unexpected{*fault};
  if (auto fault = convert(StampField::patch, version.patch)) return Unexpected{*fault};
  return version;
}

PackVersion PackVersion::parse(std::string_view text) {
  auto version = read_pack_version(text);
  if (version) return *version;
  // Both ways of reporting a fault end the run, so no value is returned below. A conversion error
  // is passed on apart from the fixed text; a missing field has none to pass.
  const StampFault& fault = version.error();
  if (fault.conversion) result_check_failed(fault.fixed_text(), diagnostic_form(*fault.conversion));
  fail(fault.failure_text());
}

static CalendarDate todays_date() {
  auto date = local_date();
  if (!date)
    fail("Can't read today's date from the computer's clock: " + IoError::from_os(date.error()).short_description());
  return *date;
}

PackVersion PackVersion::today() {
  CalendarDate date = todays_date();
  return PackVersion{static_cast<std::int16_t>(date.year), static_cast<std::int8_t>(date.month),
                     static_cast<std::int8_t>(date.day), 1};
}

void PackVersion::bump() { bump_to(todays_date()); }

void PackVersion::bump_to(const CalendarDate& date) {
  // One differing field is enough to restart the patch, whichever way the date moved: 2018.3.9.4
  // becomes 2018.3.10.1 on the next day, and a stamp dated later than date is set back to date
  // with patch 1.
  bool changed = false;
  auto set = [&changed](auto& field, int value) {
    using Field = std::remove_reference_t<decltype(field)>;
    // The comparison is made on the full int, before the value is narrowed to the field's width.
    if (field != value) {
      field = static_cast<Field>(value);
      changed = true;
    }
  };
  set(year, date.year);
  set(month, date.month);
  set(day, date.day);
  // The patch counts in 8-bit two's complement: 127 is followed by -128.
  patch = changed ? std::int8_t{1} : static_cast<std::int8_t>(static_cast<std::uint8_t>(patch) + 1);
}

std::string PackVersion::to_text() const {
  // std::to_string promotes the 8-bit fields to int, so they come out as numbers and not as
  // characters. A patch of -128 is written with its sign, which parse_integer accepts when the
  // stamp is read again.
  return std::to_string(year) + "." + std::to_string(month) + "." + std::to_string(day) + "." + std::to_string(patch);
}

}  // namespace tessel
