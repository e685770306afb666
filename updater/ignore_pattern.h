// The wildcard language of the ignore lists.
//
// Written by hand because no glob or regex library has this language to the
// letter: "/" and "\" are the same separator, ASCII letters (only they) match
// without regard to case, "**" is a wildcard only as a whole component and
// matches runs that end with a separator, a set's first member may be "]",
// a range of capitals also takes small letters, there is no escape character,
// and the separator rule depends on the rule that uses the pattern (anchored
// or not), not on the pattern itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "updater/ignore_error.h"

namespace tessel {

struct PatternToken {
  enum class Kind {
    literal,       // one character
    any_char,      // "?"
    any_sequence,  // "*"
    recursive,     // "**", as a whole component
    set,           // "[...]" or "[!...]"
  };
  struct Member {
    char32_t first;
    char32_t last;  // equal to first for a single member
    bool is_range;
  };
  Kind kind;
  char32_t character = 0;            // literal
  bool negated = false;              // set
  std::vector<Member> members = {};  // set
};

class Pattern {
 public:
  // Compiles a pattern text (UTF-8); an invalid text gives the pattern
  // syntax kind of IgnoreError.
  static Expected<Pattern, IgnoreError> compile(std::string_view text);

  // Whether the pattern matches all of text. With separators_literal (the
  // anchored rules) "?", "*" and sets never match a separator.
  bool matches(std::u32string_view text, bool separators_literal) const;

  const std::string& text() const { return text_; }
  const std::vector<PatternToken>& tokens() const { return tokens_; }

 private:
  std::string text_;
  std::vector<PatternToken> tokens_;
};

// The code points of a UTF-8 text; a byte that does not begin a well-formed
// character becomes U+FFFD.
std::u32string code_points(std::string_view utf8);

}  // namespace tessel
