/*
 * Checks is_valid_utf8 and append_utf8 against tables of known byte strings. The two differ on
 * surrogates: the bytes ED A0 80 must fail the validity check, yet they are what the encoder must
 * give for 0xD800.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessel {
namespace {

TEST(Utf8, Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases{
      {"", true},
      {"2018.3.9.1", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"\xEF\xBB\xBF", true},
      {"\xFF", false},
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"ab\x80", false},            // a lone continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8, EncodingEachLength) {
  struct Case {
    char32_t code_point;
    std::string bytes;
  };
  // The pairs sit at each change of length: 0x7F and 0x80 part one byte from two, 0x7FF and 0x800
  // two from three, 0xFFFF and 0x10000 three from four.
  const std::vector<Case> cases{
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xED\xA0\x80"},  // a lone surrogate keeps its own form
  };
  for (const auto& c : cases) {
    // Starts non-empty, so that overwriting the string instead of appending to it would show.
    std::string out = "x";
    append_utf8(out, c.code_point);
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<unsigned>(c.code_point);
  }
}

}  // namespace
}  // namespace tessel
