// libFuzzer target for the ignore lists' line format and wildcard language.
// The first input byte chooses the list's folder and whether the entries are
// folders; the rest is split at line feeds into a rule line and the entries'
// paths below that folder. Beyond the sanitizers' own checks it aborts when
// parsing is not repeatable or gives flags the line does not hold, when a
// path's outcome changes with the kind of separator or the case of its ASCII
// letters (where the pattern's ranges cannot tell them apart), when a rule
// that is not anchored stops matching once something is put before a path,
// or when an anchored rule matches a path outside its folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "platform/unicode_text.h"
#include "updater/ignore_file.h"
#include "updater/ignore_pattern.h"

namespace {

using tessel::IgnoreFile;
using tessel::IgnoreRule;
using tessel::Pattern;
using tessel::PatternToken;

void check(bool condition) {
  if (!condition) std::abort();
}

struct Folder {
  std::string_view text;
  bool plain;  // no wildcard characters and no trailing separator
};

// A plain folder, a root folder, one whose name holds non-ASCII letters and
// one whose name holds the pattern language's own characters.
constexpr Folder folders[] = {
    {"/home/user/MUSHclient", true},
    {"/", false},
    {"/srv/caf\xc3\xa9 \xc3\x89t\xc3\xa9", true},
    {"/srv/set[1] *?", false},
};

bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }
char32_t ascii_flip(char32_t c) { return is_ascii_letter(c) ? c ^ 0x20 : c; }

// Whether a set's range takes c: its codes, and for two letter ends the
// ASCII characters whose lower-case form lies between the ends' lower-case
// forms.
bool range_takes(const PatternToken::Member& range, char32_t c) {
  if (c >= range.first && c <= range.last) return true;
  if (!is_ascii_letter(range.first) || !is_ascii_letter(range.last) || c >= 0x80) return false;
  return ascii_lower(c) >= ascii_lower(range.first) && ascii_lower(c) <= ascii_lower(range.last);
}

// Ranges compare codes, so some of them take one separator and not the
// other ("[.-0]" holds "/" only), or one case of a letter and not the other
// ("[0-Z]" holds "A" but not "a"). Only ranges can do that.
bool ranges_tell_apart(const Pattern& pattern, char32_t a, char32_t b) {
  for (const PatternToken& token : pattern.tokens())
    for (const PatternToken::Member& member : token.members)
      if (member.is_range && range_takes(member, a) != range_takes(member, b)) return true;
  return false;
}

bool ranges_tell_case(const Pattern& pattern) {
  for (char32_t c = U'A'; c <= U'Z'; ++c)
    if (ranges_tell_apart(pattern, c, ascii_flip(c))) return true;
  return false;
}

std::u32string replaced(std::u32string text, char32_t from, char32_t to) {
  for (char32_t& c : text)
    if (c == from) c = to;
  return text;
}

std::u32string case_flipped(std::u32string text) {
  for (char32_t& c : text) c = ascii_flip(c);
  return text;
}

void check_parse(std::string_view line, const tessel::Path& root, const std::optional<IgnoreRule>& rule) {
  auto again = IgnoreRule::parse(line, root);
  check(again.has_value() == rule.has_value());
  std::string_view rest = tessel::trim_white_space(line);
  if (rest.empty()) check(!rule);
  if (!rule) return;
  check(again->pattern.text() == rule->pattern.text() && again->anchored == rule->anchored &&
        again->negated == rule->negated && again->dir_only == rule->dir_only);
  check(rule->root == root);
  check(rule->dir_only == rest.ends_with('/'));
  if (rule->dir_only) rest.remove_suffix(1);
  check(rule->anchored == (rest.find('/') != std::string_view::npos));
  check(rule->negated == rest.starts_with('!'));
  if (!rule->anchored) check(rule->pattern.text().starts_with('*'));
}

// Three "*" in a row are invalid, unless a set may take them as members. A
// pattern text with no wildcard characters is always valid and matches its
// own text, and nothing longer.
void check_literal_pattern(std::string_view text) {
  auto pattern = Pattern::compile(text);
  if (text.find("***") != std::string_view::npos && text.find('[') == std::string_view::npos) check(!pattern);
  if (text.find_first_of("*?[") != std::string_view::npos) return;
  check(pattern.has_value());
  std::u32string own = tessel::code_points(text);
  for (bool separators_literal : {false, true}) {
    check(pattern->matches(own, separators_literal));
    check(!pattern->matches(own + U'x', separators_literal));
  }
}

void check_matching(const IgnoreRule& rule, const std::u32string& path, const std::u32string& other_path,
                    bool folder_plain) {
  const Pattern& pattern = rule.pattern;
  bool matched = pattern.matches(path, rule.anchored);
  check(pattern.matches(path, rule.anchored) == matched);
  if (!ranges_tell_apart(pattern, U'/', U'\\')) {
    check(pattern.matches(replaced(path, U'/', U'\\'), rule.anchored) == matched);
    check(pattern.matches(replaced(path, U'\\', U'/'), rule.anchored) == matched);
  }
  if (!ranges_tell_case(pattern)) check(pattern.matches(case_flipped(path), rule.anchored) == matched);
  // A leading "*" takes any run when not anchored, so whatever comes
  // before the path cannot undo a match.
  if (matched && !rule.anchored && !pattern.tokens().empty() &&
      pattern.tokens().front().kind == PatternToken::Kind::any_sequence)
    check(pattern.matches(other_path + path, rule.anchored));
  if (rule.anchored && folder_plain) check(!pattern.matches(U"/elsewhere" + path, rule.anchored));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Folder& folder = folders[data[0] % std::size(folders)];
  const bool is_folder = (data[0] / std::size(folders)) % 2 == 1;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<std::string_view> lines;
  for (std::size_t end; lines.size() < 9 && (end = input.find('\n')) != std::string_view::npos;) {
    lines.push_back(input.substr(0, end));
    input.remove_prefix(end + 1);
  }
  lines.push_back(input);
  std::string_view line = lines.front();

  const tessel::Path root = tessel::path_from_utf8(folder.text);
  auto rule = IgnoreRule::parse(line, root);
  check_parse(line, root, rule);
  check_literal_pattern(line);
  if (!rule) return 0;

  IgnoreFile list;
  list.root = root;
  list.rules.push_back(*rule);
  std::string prefix(folder.text);
  if (!prefix.ends_with('/')) prefix += '\\';
  std::u32string previous;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    std::string full = prefix + std::string(lines[k]);
    // The whole path as the walk builds it, and the entry's own name.
    std::u32string path = tessel::code_points(full);
    check_matching(*rule, path, previous, folder.plain);
    check_matching(*rule, tessel::code_points(lines[k]), path, folder.plain);
    previous = path;

    // Alone in its list, a negated rule excludes nothing, and a
    // folders-only rule no file.
    bool excluded = list.excludes(tessel::path_from_utf8(full), is_folder);
    if (rule->negated || (rule->dir_only && !is_folder)) check(!excluded);
    if (!rule->negated && !(rule->dir_only && !is_folder))
      check(excluded == rule->pattern.matches(path, rule->anchored));
  }
  return 0;
}
