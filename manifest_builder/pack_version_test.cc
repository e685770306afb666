/*
 * Checks how version stamps are read, advanced and written back, and that a fresh stamp for today
 * starts at patch 1. The first test sends a table of stamps through read_pack_version and then
 * either through bump_to and to_text or on to a comparison of the failure text. It needs no clock,
 * since each row carries its own day. The second test does read the clock, and is skipped when the
 * date changes while it runs.
 */
#include "manifest_builder/pack_version.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

constexpr CalendarDate march_9_2018{2018, 3, 9};

// Each stamp text is read and advanced on a given day; the outcome is either
// the text written back or the failure text that ends the run.
TEST(PackVersion, ReadAdvanceAndWriteBack) {
  // A row fills in either rewritten or failure, not both; an empty failure is what sends the row
  // down the success branch of the loop.
  struct Case {
    std::string name;
    std::string stamp;
    std::string rewritten;  // empty when reading fails
    std::string failure;
    // Rows that leave this out are read on 9 March 2018. One row sets 9 April, so that 2018.3.9.4
    // differs from the day in its month alone and must become 2018.4.9.1.
    CalendarDate today = march_9_2018;
  };
  // The four prefixes stop just before the kind of error, which each failing row adds together
  // with the closing brace.
  const std::string year = "Error converting the year field of version to an integer: ParseIntError { kind: ";
  const std::string month = "Error converting the month field of version to an integer: ParseIntError { kind: ";
  const std::string day = "Error converting the day field of version to an integer: ParseIntError { kind: ";
  // Worded unlike the other three ("into an integer.:"); the comparison is exact, so the
  // difference must stay.
  const std::string patch = "Error converting the patch field of version into an integer.: ParseIntError { kind: ";
  // The rows pin the field widths: a year of 32767 and a patch of 127 are read, 32768 and 128
  // overflow. Digits count from left to right, so 300x overflows at 300 before the x is met, while
  // 3x00 fails at the x. The byte-order mark is a literal of its own because a hex escape would
  // otherwise take the digits after it as its own.
  const std::vector<Case> cases{
      {"same day advances the patch", "2018.3.9.4", "2018.3.9.5", ""},
      {"an earlier day restarts at 1", "2018.3.8.4", "2018.3.9.1", ""},
      {"an earlier year restarts at 1", "2017.3.9.4", "2018.3.9.1", ""},
      {"a future date is replaced by today", "2019.1.1.7", "2018.3.9.1", ""},
      {"only the day differs on a new month", "2018.3.9.4", "2018.4.9.1", "", {2018, 4, 9}},
      {"patch 127 wraps to -128", "2018.3.9.127", "2018.3.9.-128", ""},
      {"patch -128 goes on to -127", "2018.3.9.-128", "2018.3.9.-127", ""},
      {"patch -1 goes on to 0", "2018.3.9.-1", "2018.3.9.0", ""},
      {"white space around the text and each part", " 2018 . 3 .\t9 . 2 \r\n", "2018.3.9.3", ""},
      {"Unicode white space", "\u30002018.\u00a03\u2028.9.2\u2029\u0085", "2018.3.9.3", ""},
      {"plus sign and leading zeros", "+2018.03.09.001", "2018.3.9.2", ""},
      {"the fifth part is ignored", "2018.3.9.2.x y.z", "2018.3.9.3", ""},
      {"a full stop after the patch", "2018.3.9.2.", "2018.3.9.3", ""},
      {"month 13 parses and is replaced", "2018.13.9.2", "2018.3.9.1", ""},
      {"day 0 parses and is replaced", "2018.3.0.2", "2018.3.9.1", ""},
      {"widest year", "32767.3.9.2", "2018.3.9.1", ""},
      {"narrowest fields", "-32768.-128.-128.-128", "2018.3.9.1", ""},
      {"a byte-order mark is not white space",
       "\xEF\xBB\xBF"
       "2018.3.9.2",
       "", year + "InvalidDigit }"},
      {"empty text", "", "", year + "Empty }"},
      {"white space only", " \r\n", "", year + "Empty }"},
      {"year overflow", "32768.3.9.1", "", year + "Overflow }"},
      {"year underflow", "-32769.3.9.1", "", year + "Underflow }"},
      {"month overflow", "2018.200.9.1", "", month + "Overflow }"},
      {"overflow met before an invalid digit", "2018.300x.9.1", "", month + "Overflow }"},
      {"invalid digit met before overflow", "2018.3x00.9.1", "", month + "InvalidDigit }"},
      {"a sign alone is empty", "2018.+.9.1", "", month + "Empty }"},
      {"two full stops in a row", "2018..9.1", "", month + "Empty }"},
      {"inner white space", "2018.3.9 9.1", "", day + "InvalidDigit }"},
      {"a non-ASCII digit", "2018.3.\u0663.1", "", day + "InvalidDigit }"},
      {"a second sign", "2018.3.9.+-1", "", patch + "InvalidDigit }"},
      {"patch underflow", "2018.3.9.-129", "", patch + "Underflow }"},
      {"patch overflow", "2018.3.9.128", "", patch + "Overflow }"},
      {"the first failing field is reported", "2018.x.200.y", "", month + "InvalidDigit }"},
      {"three parts lack the patch", "2018.3.9", "",
       "The version has no patch field; it must read year.month.day.patch"},
      {"one part lacks the month", "2018", "", "The version has no month field; it must read year.month.day.patch"},
      {"a bad year is met before a missing part", "x", "", year + "InvalidDigit }"},
  };
  for (const auto& c : cases) {
    auto version = read_pack_version(c.stamp);
    if (c.failure.empty()) {
      // The message is built only when the assertion fails, so error() is not called on a version
      // that was read. A failed assertion also ends the whole test, leaving the later rows unrun.
      ASSERT_TRUE(version.has_value()) << c.name << ": " << version.error().failure_text();
      version->bump_to(c.today);
      EXPECT_EQ(version->to_text(), c.rewritten) << c.name;
    } else {
      ASSERT_FALSE(version.has_value()) << c.name << ": read as " << version->to_text();
      EXPECT_EQ(version.error().failure_text(), c.failure) << c.name;
    }
  }
}

TEST(PackVersion, TodayIsTheLocalDateWithPatchOne) {
  auto before = local_date();
  ASSERT_TRUE(before.has_value());
  PackVersion today = PackVersion::today();
  // The date is read before and after today(); if both readings agree, today() can be held to that
  // date, and a run across midnight is skipped instead of failing.
  if (local_date().value() != *before) GTEST_SKIP() << "the date changed during the test";
  // The casts are needed because braces do not allow an int to be narrowed to the 16-bit and 8-bit
  // fields.
  EXPECT_EQ(today, (PackVersion{static_cast<std::int16_t>(before->year), static_cast<std::int8_t>(before->month),
                                static_cast<std::int8_t>(before->day), 1}));
}

}  // namespace
}  // namespace tessel
