// The wildcard language: what each token matches, and which texts are invalid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/ignore_pattern.h"

namespace tessel {
namespace {

struct MatchCase {
  std::string pattern;
  std::string text;
  bool anchored;
  bool matches;
};

TEST(IgnorePattern, MatchesByTheTable) {
  const std::vector<MatchCase> cases{
      // Literals: ASCII letters in either case, other letters only as they
      // are, the two separators for each other.
      {"abc", "abc", false, true},
      {"abc", "abd", false, false},
      {"abc", "ABC", false, true},
      {"\xC3\xA9", "\xC3\xA9", false, true},   // é
      {"\xC3\xA9", "\xC3\x89", false, false},  // é against É
      {"a/b", "a\\b", false, true},
      {"a\\b", "a/b", true, true},
      {"abc", "abcd", false, false},
      {"#x", "#x", false, true},
      // "?": one character, in an anchored rule not a separator.
      {"a?c", "abc", false, true},
      {"a?c", "ac", false, false},
      {"a?c", "a/c", false, true},
      {"a?c", "a/c", true, false},
      {"?", "\xC3\xA9", false, true},
      // "*": any run, in an anchored rule without a separator.
      {"*", "", false, true},
      {"*.txt", "a.txt", false, true},
      {"*.txt", "d/a.txt", false, true},
      {"*.txt", "d/a.txt", true, false},
      {"d/*.txt", "d/a.txt", true, true},
      {"d/*", "d/e/f", true, false},
      {"d/*", "d/e/f", false, true},
      {"*.txt", "a.txt.bak", false, false},
      // "**": nothing or a run ending with a separator, whatever the rule;
      // as the last token all the rest.
      {"**", "any/thing/at/all", true, true},
      {"**/x", "x", true, true},
      {"**/x", "a/b/x", true, true},
      {"**/x", "a/bx", true, false},
      {"a/**/b", "a/b", true, true},
      {"a/**/b", "a/x/y/b", true, true},
      {"a/**/b", "a/xb", true, false},
      {"a\\**\\b", "a/c/b", true, true},
      {"a/**", "a/x/y", true, true},
      {"a/**", "a", true, false},
      {"a/**/", "a/x/y", true, true},
      // Sets and negated sets.
      {"[abc]", "b", false, true},
      {"[abc]", "d", false, false},
      {"[!abc]", "d", false, true},
      {"[!abc]", "a", false, false},
      {"[]]", "]", false, true},  // the first member may be "]"
      {"[]a]", "a", false, true},
      {"[!]]", "]", false, false},
      {"[!]]", "x", false, true},
      {"[a-]", "-", false, true},  // "-" without a second end stands for itself
      {"[-a]", "-", false, true},
      {"[a-b-c]", "-", false, true},
      {"[a-b-c]", "c", false, true},
      {"[a-c]", "b", false, true},
      {"[a-c]", "-", false, false},
      {"[]-a]", "^", false, true},  // a range from "]"
      {"[a]", "A", false, true},
      {"[A-Z]", "q", false, true},  // a range of capitals takes small letters
      {"[a-z]", "Q", false, true},
      {"[A-Z]", "_", false, false},
      {"[A-Z]", "\xC3\xA9", false, false},
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", false, true},   // é in à-ÿ
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\x89", false, false},  // É is not: no case outside ASCII
      {"[\xC3\xA9]", "\xC3\x89", false, false},
      {"[/]", "\\", false, true},
      {"[/]", "/", true, false},  // never a separator in an anchored rule
      {"[!a]", "/", true, false},
      {"[!a]", "/", false, true},
      {"x[ab]y", "xay", false, true},
  };
  for (const auto& c : cases) {
    auto pattern = Pattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(pattern->matches(code_points(c.text), c.anchored), c.matches)
        << c.pattern << " against " << c.text << (c.anchored ? " (anchored)" : "");
  }
}

TEST(IgnorePattern, InvalidTexts) {
  for (std::string text : {"***", "a***", "a**", "**a", "a**/b", "x/**b", "*a**", "[", "a[", "[]", "[a", "[ab", "[!",
                           "[!a", "[!]", "[!ab", "x/[y"}) {
    EXPECT_FALSE(Pattern::compile(text)) << text;
  }
  for (std::string text : {"", "**", "a/**", "**/a", "a/**/b", "a\\**\\b", "/**", "[a]", "[]]", "[!a]", "[!]]", "]",
                           "!", "-", "a]", "*a*", "[[]"}) {
    EXPECT_TRUE(Pattern::compile(text)) << text;
  }
}

TEST(IgnorePattern, SyntaxErrorNamesThePosition) {
  auto pattern = Pattern::compile("\xC3\xA9**");  // counted in characters, not bytes
  ASSERT_FALSE(pattern);
  EXPECT_EQ(pattern.error().message().rfind("Pattern syntax error near position 1: ", 0), 0u)
      << pattern.error().message();
  EXPECT_FALSE(pattern.error().is_io());
}

}  // namespace
}  // namespace tessel
