// libFuzzer target for reading the version stamp. The input is the version
// file's text. Beyond the sanitizers' own checks it aborts when the outcome
// differs from one worked out field by field with std::from_chars (the
// first missing or failing field, its error kind, or the values), or when an
// accepted stamp does not read back from its own text form.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest_builder/pack_version.h"
#include "platform/unicode_text.h"

namespace {

using tessel::IntErrorKind;
using tessel::PackVersion;
using tessel::StampField;

void check(bool condition) {
  if (!condition) std::abort();
}

// A part's value as a field of Int, or the kind of error: a sign, then
// digits and nothing else. std::from_chars reads all the digits before it
// gives up on a value out of range, so a digit run too long for the field
// is an overflow (underflow after "-") even when other characters follow.
template <class Int>
std::optional<IntErrorKind> expected_fault(std::string_view part, Int& value) {
  std::string number;
  if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
    if (part.front() == '-') number = "-";
    part.remove_prefix(1);
  }
  if (part.empty()) return IntErrorKind::empty;
  if (part.front() < '0' || part.front() > '9') return IntErrorKind::invalid_digit;
  number += part;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range)
    return number.front() == '-' ? IntErrorKind::underflow : IntErrorKind::overflow;
  if (end != number.data() + number.size()) return IntErrorKind::invalid_digit;
  return std::nullopt;
}

std::vector<std::string_view> parts_of(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t stop; (stop = text.find('.')) != std::string_view::npos; text.remove_prefix(stop + 1))
    parts.push_back(text.substr(0, stop));
  parts.push_back(text);
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto version = tessel::read_pack_version(text);

  std::vector<std::string_view> parts = parts_of(tessel::trim_white_space(text));
  PackVersion expected;
  std::optional<tessel::StampFault> fault;
  auto field = [&]<class Int>(StampField which, Int& into) {
    if (fault) return;
    auto index = static_cast<std::size_t>(which);
    if (index >= parts.size()) {
      fault = tessel::StampFault{which, std::nullopt};
      return;
    }
    if (auto kind = expected_fault(tessel::trim_white_space(parts[index]), into))
      fault = tessel::StampFault{which, tessel::ParseIntError{*kind}};
  };
  field(StampField::year, expected.year);
  field(StampField::month, expected.month);
  field(StampField::day, expected.day);
  field(StampField::patch, expected.patch);

  check(version.has_value() == !fault);
  if (version) {
    check(*version == expected);
    auto again = tessel::read_pack_version(version->to_text());
    check(again && *again == *version);
  } else {
    check(version.error().field == fault->field && version.error().conversion == fault->conversion);
    check(!version.error().failure_text().empty());
  }
  return 0;
}
