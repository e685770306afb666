#include "updater/ignore_pattern.h"

#include <cstddef>

#include "platform/utf8.h"

namespace tessel {

namespace {

bool is_separator(char32_t c) { return c == U'/' || c == U'\\'; }

bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

// A pattern character against a text character: the two separators match
// each other, ASCII letters match whatever their case, the rest only itself.
bool literal_matches(char32_t pattern, char32_t c) {
  if (is_separator(pattern) && is_separator(c)) return true;
  if (is_ascii_letter(pattern) && is_ascii_letter(c)) return ascii_lower(pattern) == ascii_lower(c);
  return pattern == c;
}

bool member_matches(const PatternToken::Member& member, char32_t c) {
  if (!member.is_range) return literal_matches(member.first, c);
  if (c >= member.first && c <= member.last) return true;
  // A range between two ASCII letters also takes the other case: [A-Z]
  // matches small letters too.
  if (is_ascii_letter(member.first) && is_ascii_letter(member.last) && c < 0x80) {
    char32_t lower = ascii_lower(c);
    return lower >= ascii_lower(member.first) && lower <= ascii_lower(member.last);
  }
  return false;
}

// Whether a token that takes exactly one character takes c.
bool takes_character(const PatternToken& token, char32_t c, bool separators_literal) {
  switch (token.kind) {
    case PatternToken::Kind::literal:
      return literal_matches(token.character, c);
    case PatternToken::Kind::any_char:
      return !(separators_literal && is_separator(c));
    case PatternToken::Kind::set: {
      if (separators_literal && is_separator(c)) return false;
      bool member = false;
      for (const auto& m : token.members) member = member || member_matches(m, c);
      return member != token.negated;
    }
    default:
      return false;
  }
}

std::vector<PatternToken::Member> parse_members(std::u32string_view members) {
  std::vector<PatternToken::Member> parsed;
  for (std::size_t k = 0; k < members.size();) {
    if (k + 2 < members.size() && members[k + 1] == U'-') {
      parsed.push_back({members[k], members[k + 2], true});
      k += 3;
    } else {
      parsed.push_back({members[k], members[k], false});
      k += 1;
    }
  }
  return parsed;
}

}  // namespace

std::u32string code_points(std::string_view utf8) {
  std::u32string decoded;
  decoded.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    auto c = decode_utf8_at(utf8, at);
    if (c) {
      decoded.push_back(c->code_point);
      at += c->length;
    } else {
      decoded.push_back(U'\uFFFD');
      at += 1;
    }
  }
  return decoded;
}

Expected<Pattern, IgnoreError> Pattern::compile(std::string_view text) {
  Pattern pattern;
  pattern.text_ = std::string(text);
  const std::u32string chars = code_points(text);
  const std::size_t n = chars.size();
  for (std::size_t i = 0; i < n;) {
    char32_t c = chars[i];
    if (c == U'*') {
      std::size_t run = 1;
      while (i + run < n && chars[i + run] == U'*') ++run;
      if (run >= 3) return Unexpected{IgnoreError::pattern_syntax(i, "more than two \"*\" in a row")};
      if (run == 1) {
        pattern.tokens_.push_back({PatternToken::Kind::any_sequence});
        ++i;
        continue;
      }
      bool starts_component = i == 0 || is_separator(chars[i - 1]);
      std::size_t after = i + 2;
      if (!starts_component || (after < n && !is_separator(chars[after])))
        return Unexpected{IgnoreError::pattern_syntax(i, "\"**\" must be a whole component")};
      pattern.tokens_.push_back({PatternToken::Kind::recursive});
      // The separator that follows belongs to the token.
      i = after < n ? after + 1 : after;
    } else if (c == U'?') {
      pattern.tokens_.push_back({PatternToken::Kind::any_char});
      ++i;
    } else if (c == U'[') {
      bool negated = i + 1 < n && chars[i + 1] == U'!';
      std::size_t first = i + (negated ? 2 : 1);
      std::size_t needed = negated ? 4 : 3;
      if (n - i < needed) return Unexpected{IgnoreError::pattern_syntax(i, "unclosed character set")};
      // The first member is always a member, even "]".
      std::size_t close = first + 1;
      while (close < n && chars[close] != U']') ++close;
      if (close == n) return Unexpected{IgnoreError::pattern_syntax(i, "unclosed character set")};
      PatternToken token{PatternToken::Kind::set};
      token.negated = negated;
      token.members = parse_members(std::u32string_view(chars).substr(first, close - first));
      pattern.tokens_.push_back(std::move(token));
      i = close + 1;
    } else {
      PatternToken token{PatternToken::Kind::literal};
      token.character = c;
      pattern.tokens_.push_back(token);
      ++i;
    }
  }
  return pattern;
}

// reach[j]: the tokens so far can match the first j characters. One pass per
// token keeps the work at tokens times characters, whatever the wildcards.
bool Pattern::matches(std::u32string_view text, bool separators_literal) const {
  const std::size_t n = text.size();
  std::vector<char> reach(n + 1, 0);
  reach[0] = 1;
  for (std::size_t t = 0; t < tokens_.size(); ++t) {
    const PatternToken& token = tokens_[t];
    std::vector<char> next(n + 1, 0);
    switch (token.kind) {
      case PatternToken::Kind::any_sequence:
        next[0] = reach[0];
        for (std::size_t j = 1; j <= n; ++j)
          next[j] = reach[j] || (next[j - 1] && !(separators_literal && is_separator(text[j - 1])));
        break;
      case PatternToken::Kind::recursive: {
        // Nothing, or a run that ends with a separator; as the last token,
        // all the rest of the text.
        bool last = t + 1 == tokens_.size();
        bool reached_before = false;
        for (std::size_t j = 0; j <= n; ++j) {
          next[j] = reach[j] || (reached_before && (last || is_separator(text[j - 1])));
          reached_before = reached_before || reach[j];
        }
        break;
      }
      default:
        for (std::size_t i = 0; i < n; ++i)
          if (reach[i] && takes_character(token, text[i], separators_literal)) next[i + 1] = 1;
        break;
    }
    reach = std::move(next);
  }
  return reach[n] != 0;
}

}  // namespace tessel
