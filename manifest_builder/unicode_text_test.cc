#include "manifest_builder/unicode_text.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(UnicodeText, Utf8Validity) {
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

TEST(UnicodeText, TrimsWhiteSpaceOnlyAtTheEnds) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases{
      {"", ""},
      {" \t\r\n\v\f", ""},
      {" a b ", "a b"},
      {"\u00a0\u1680\u2000\u200a\u202f\u205f\u3000x\u2028\u2029\u0085", "x"},
      {"\xEF\xBB\xBFx ", "\xEF\xBB\xBFx"},  // the byte-order mark stays
      {"\u200bx\u200b", "\u200bx\u200b"},   // a zero-width space is not white space
      {"x\xFF ", "x\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace tessel
