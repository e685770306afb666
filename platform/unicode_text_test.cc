#include "platform/unicode_text.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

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
