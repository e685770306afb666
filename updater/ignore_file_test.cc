// The line format of the ignore lists and what a list's rules exclude.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/failure.h"
#include "updater/ignore_file.h"

namespace tessel {
namespace {

#ifdef _WIN32
// Roots use the platform's own separator, since anchored patterns contain the root's path text.
// The "/" that joins root and line still matches, because a pattern treats both separators as
// equal.
const std::string sep = "\\";
const std::string base = "C:\\w";
// This root already ends with a separator, which must fold into the joining one: "/worlds" becomes
// "C:/worlds" here and "/worlds" below the other platform's root.
const std::string drive_root = "C:\\";
#else
const std::string sep = "/";
const std::string base = "/w";
const std::string drive_root = "/";
#endif
const std::string mush = base + sep + "mush";

TEST(IgnoreListLines, SplitAtLineFeedsDroppingOneCarriageReturn) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  };
  // Only a CR directly before the LF or at the very end goes, and only one: "a\r\r\n" keeps a CR,
  // and so does "a\rb". Empty lines between LFs are kept, so "\n\n" gives two.
  const std::vector<Case> cases{
      {"", {}},       {"a", {"a"}},         {"a\n", {"a"}},     {"a\r\nb", {"a", "b"}}, {"a\rb\n", {"a\rb"}},
      {"a\r", {"a"}}, {"a\r\r\n", {"a\r"}}, {"\n\n", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(list_lines(c.text), c.lines) << c.text;
}

struct ParseCase {
  std::string line;
  // Without a value, the line must yield no rule at all.
  std::optional<std::string> pattern;  // "{root}" stands for the folder's path text
  bool anchored = false;
  bool negated = false;
  bool dir_only = false;
};

std::string with_root(std::string text, const std::string& root) {
  std::size_t at = text.find("{root}");
  // Replaces the first placeholder, 6 characters long; a text without one comes back unchanged.
  if (at != std::string::npos) text.replace(at, 6, root);
  return text;
}

TEST(IgnoreRule, ParsesLinesByTheFormat) {
  // The order of the parsing steps decides these results. The final "/" goes before the search for
  // another one, so "!data/" is not anchored, while "/worlds/" still is through its first "/". "/"
  // alone leaves nothing and becomes "*". The "*" put before an unanchored line counts too: "a**"
  // turns into "*a**", where "**" is no whole component, so the line gives no rule.
  const std::vector<ParseCase> cases{
      {"", std::nullopt},
      {" \t\r", std::nullopt},
      {"\xE3\x80\x80", std::nullopt},  // U+3000 is white space too
      {"log", "*log"},
      {"  *.txt \r", "*.txt"},
      {"#comment", "*#comment"},
      {"worlds/", "*worlds", false, false, true},
      {"/worlds", "{root}/worlds", true},
      {"worlds/x.mcl", "{root}/worlds/x.mcl", true},  // one separator between folder and line
      {"/worlds/", "{root}/worlds", true, false, true},
      {"/", "*", false, false, true},
      {"!", "*", false, true},
      {"!   ", "*", false, true},
      {"! keep.txt", "*keep.txt", false, true},
      {"!data/", "*data", false, true, true},
      {"!/worlds", "{root}/worlds", true, true},
      {"*", "*"},
      {"**", "**"},
      {"**/cache", "{root}/**/cache", true},
      {"a\\b", "*a\\b"},                            // "\" anchors nothing
      {"data /", "*data ", false, false, true},     // trimmed before the "/" goes
      {"\xEF\xBB\xBF*.txt", "*\xEF\xBB\xBF*.txt"},  // a byte-order mark is no white space
      {"***", std::nullopt},
      {"a**", std::nullopt},
      {"[", std::nullopt},
      {"[!a", std::nullopt},
  };
  const Path root = path_from_utf8(mush);
  for (const auto& c : cases) {
    auto rule = IgnoreRule::parse(c.line, root);
    // Stops the test on a mismatch, so past the next line both optionals hold a value.
    ASSERT_EQ(rule.has_value(), c.pattern.has_value()) << c.line;
    if (!rule) continue;
    EXPECT_EQ(rule->pattern.text(), with_root(*c.pattern, mush)) << c.line;
    EXPECT_EQ(rule->anchored, c.anchored) << c.line;
    EXPECT_EQ(rule->negated, c.negated) << c.line;
    EXPECT_EQ(rule->dir_only, c.dir_only) << c.line;
    EXPECT_EQ(rule->root, root) << c.line;
  }
}

struct Entry {
  std::string relative;  // "/"-separated below the root
  bool is_folder;
  bool excluded;
};

struct ExcludesCase {
  std::string root;
  std::vector<std::string> lines;
  std::vector<Entry> entries;
};

// Builds a list as IgnoreFile::load does, skipping lines without a rule, but reads no file.
IgnoreFile list_of(const Path& root, const std::vector<std::string>& lines) {
  IgnoreFile list;
  list.root = root;
  for (const auto& line : lines)
    if (auto rule = IgnoreRule::parse(line, root)) list.rules.push_back(std::move(*rule));
  return list;
}

void expect_excludes(const std::vector<ExcludesCase>& cases) {
  for (const auto& c : cases) {
    IgnoreFile list = list_of(path_from_utf8(c.root), c.lines);
    // The root and its lines go into each failure message, since many cases share one expectation.
    std::string shown = c.root + " with";
    for (const auto& line : c.lines) shown += " [" + line + "]";
    for (const auto& e : c.entries)
      EXPECT_EQ(list.excludes(join_path(list.root, e.relative), e.is_folder), e.excluded)
          << shown << ": " << e.relative << (e.is_folder ? " (folder)" : "");
  }
}

TEST(IgnoreFile, TheLastRuleThatAppliesDecides) {
  expect_excludes({
      {mush, {}, {{"a", false, false}, {"d", true, false}}},
      {mush,
       {"*.txt", "!keep.txt"},
       {{"a.txt", false, false},
        {"keep.txt", false, true},
        {"d/keep.txt", false, true},
        {"keep.txt.bak", false, false},
        {"a.log", false, false}}},
      {mush,
       {"worlds/"},
       {{"worlds", true, true},
        {"worlds", false, false},
        {"oldworlds", true, true},
        {"d/worlds", true, true},
        {"worlds/x", true, false}}},
      {mush,
       {"/worlds"},
       {{"worlds", false, true},
        {"worlds", true, true},
        {"d/worlds", true, false},
        {"worldsx", false, false},
        {"worlds/x", false, false}}},
      {mush, {"/worlds/"}, {{"worlds", false, false}, {"worlds", true, true}}},
      {mush,
       {"worlds/x.mcl"},
       {{"worlds/x.mcl", false, true}, {"worlds/y.mcl", false, false}, {"d/worlds/x.mcl", false, false}}},
      {mush, {"d/*.txt"}, {{"d/a.txt", false, true}, {"d/e/a.txt", false, false}}},
      {mush, {"*.txt"}, {{"d/e/a.txt", false, true}}},
      {mush,
       {"log"},
       {{"changelog", false, true}, {"catalog", true, true}, {"d/x.log", false, true}, {"logs", false, false}}},
      {mush, {"*.LOG"}, {{"a.log", false, true}, {"A.Log", false, true}}},
      {mush, {"*.\xC3\xA9"}, {{"a.\xC3\xA9", false, true}, {"a.\xC3\x89", false, false}}},
      {mush,
       {"*", "!data/"},
       {{"x", false, false},
        {"data", true, true},
        {"mydata", true, true},
        {"other", true, false},
        {"data", false, false}}},
      {mush, {"/"}, {{"d", true, true}, {"f", false, false}, {"d/e", true, true}}},
      {mush, {"*"}, {{"f", false, true}, {"d", true, true}}},
      {mush, {"**"}, {{"f", false, true}, {"d/e", true, true}}},
      {mush, {"!"}, {{"f", false, false}, {"d", true, false}}},
      {mush, {"*", "!"}, {{"f", false, true}, {"d", true, true}}},  // "!" alone changes nothing
      {mush, {"***", "a**", "*.log"}, {{"a.log", false, true}, {"a", false, false}}},
      {mush, {"**/cache"}, {{"cache", true, true}, {"a/b/cache", true, true}, {"a/bcache", true, false}}},
      // At a drive's root folder the anchored lines name entries in it too.
      {drive_root, {"/worlds"}, {{"worlds", true, true}, {"d/worlds", true, false}}},
      {drive_root, {"worlds/x.mcl"}, {{"worlds/x.mcl", false, true}}},
  });
}

// Characters of the folder's path act as pattern syntax in anchored rules.
TEST(IgnoreFile, FolderPathTextIsPartOfAnchoredPatterns) {
  // With root a[b the set never closes, and a** and a*** are invalid too, so "/worlds" yields no
  // rule there; "*.log" still works because it does not contain the root. In a?c and a* the
  // wildcard happens to take its own character, so the rule matches. "[x]" takes the single
  // character x, not the three characters of the folder's name. A folder named "**" is a whole
  // component and therefore valid.
  expect_excludes({
      {base + sep + "a[b", {"/worlds", "*.log"}, {{"worlds", true, false}, {"x.log", false, true}}},
      {base + sep + "[x]", {"/worlds"}, {{"worlds", true, false}}},
      {base + sep + "a?c", {"/worlds"}, {{"worlds", true, true}}},
      {base + sep + "a*", {"/worlds"}, {{"worlds", true, true}}},
      {base + sep + "a**", {"/worlds", "*.log"}, {{"worlds", true, false}, {"x.log", false, true}}},
      {base + sep + "a***", {"/worlds"}, {{"worlds", true, false}}},
      {base + sep + "**", {"/worlds"}, {{"worlds", true, true}}},
  });
  // "[x]" is a set: it names the folder x beside it.
  IgnoreFile list = list_of(path_from_utf8(base + sep + "[x]"), {"/worlds"});
  EXPECT_TRUE(list.excludes(path_from_utf8(base + sep + "x" + sep + "worlds"), true));
}

TEST(IgnoreRule, AnchoredLineBelowAFolderThatIsNoTextEndsTheRun) {
#ifdef _WIN32
  Path root = Path(L"C:\\w\xD800");  // an unpaired surrogate
#else
  Path root = Path("/w/\xFF");
#endif
  // Only an anchored line asks for the root's path text, so this one parses below the same folder.
  EXPECT_TRUE(IgnoreRule::parse("*.log", root));  // unanchored lines do not need it
  // In tests the end of the run shows up as this exception, raised while the pattern text is built
  // and before it is compiled.
  EXPECT_THROW(IgnoreRule::parse("/worlds", root), FailureRaised);
}

}  // namespace
}  // namespace tessel
