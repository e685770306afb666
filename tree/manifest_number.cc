/*
 * Names a JSON number for an error message, as an integer if its text fits 64 bits, otherwise as a
 * double. When the conversion to double is out of range, overflows chooses between infinity and
 * zero, and positional_text then writes the value. The grammar is not checked here, so the text
 * must already be a complete number.
 */
#include "tree/manifest_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace tessel {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <class Integer>
bool fits(std::string_view number) {
  Integer value{};
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Zero is refused so that "-0" ends up as floating point `-0.0`; the caller admits plain "0"
  // itself.
  return error == std::errc{} && end == number.data() + number.size() && value != 0;
}

// For a number too large or too small for a double: whether it is too large.
// The decimal exponent of its first significant digit decides; an exponent
// too long to count is clamped, which keeps its sign.
bool overflows(std::string_view number) {
  std::size_t i = number.front() == '-' ? 1 : 0;
  std::int64_t magnitude = -1;
  std::int64_t integer_digits = 0;
  bool significant = false;
  for (; i < number.size() && is_digit(number[i]); ++i) {
    if (number[i] != '0') significant = true;
    if (significant) ++integer_digits;
  }
  if (significant) {
    magnitude = integer_digits - 1;
  } else if (i < number.size() && number[i] == '.') {
    std::int64_t zeros = 0;
    for (++i; i < number.size() && number[i] == '0'; ++i) ++zeros;
    // 0.00015 has three zeros after the point, which gives -4.
    magnitude = -zeros - 1;
  }
  while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
  std::int64_t exponent = 0;
  if (i < number.size()) {
    ++i;
    bool negative = number[i] == '-';
    if (number[i] == '-' || number[i] == '+') ++i;
    constexpr std::int64_t clamp = 1'000'000'000;
    // Clamping at each step keeps the product far below the 64-bit limit.
    for (; i < number.size(); ++i) exponent = std::min(exponent * 10 + (number[i] - '0'), clamp);
    if (negative) exponent = -exponent;
  }
  // Only values far from 1 get here, so the sign is enough: 1e400 gives 400, 1e-400 gives -400.
  return magnitude + exponent >= 0;
}

// The double in positional decimal with its shortest round-trip digits.
std::string positional_text(double value) {
  // Infinity has no exponent for the steps below to find.
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char scientific[64];
  auto written = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  std::string_view text(scientific, written.ptr - scientific);
  std::string sign;
  if (text.front() == '-') {
    sign = "-";
    text.remove_prefix(1);
  }
  std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a plus is skipped.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  auto count = static_cast<int>(digits.size());
  // The three cases: digits 1 with exponent 3 give 1000.0, 125 with 1 give 12.5, and 15 with -4
  // give 0.00015.
  if (exponent >= count - 1) return sign + digits + std::string(exponent - (count - 1), '0') + ".0";
  if (exponent >= 0) return sign + digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  return sign + "0." + std::string(-exponent - 1, '0') + digits;
}

}  // namespace

std::string number_found_text(std::string_view number) {
  bool integral = number.find_first_of(".eE") == std::string_view::npos;
  if (integral && (number.front() == '-' ? fits<std::int64_t>(number) : fits<std::uint64_t>(number) || number == "0"))
    return "integer `" + std::string(number) + "`";
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars leaves value unchanged when out of range, so it is set here.
  if (error == std::errc::result_out_of_range) {
    bool negative = number.front() == '-';
    value = overflows(number) ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  return "floating point `" + positional_text(value) + "`";
}

}  // namespace tessel
