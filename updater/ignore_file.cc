#include "updater/ignore_file.h"

#include <string>

#include "platform/files.h"
#include "platform/unicode_text.h"
#include "platform/utf8.h"
#include "report/failure.h"

namespace tessel {

namespace {

std::string_view trim_leading_white_space(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return {};
  return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

bool ends_with_separator(std::string_view text) { return !text.empty() && (text.back() == '/' || text.back() == '\\'); }

// The folder's path text and the line joined by exactly one separator: a
// trailing separator of the folder and a leading "/" of the line fold into
// it, so "/worlds" and "worlds/x.mcl" both name entries inside the folder,
// at a drive's root folder too.
std::string anchored_pattern_text(const Path& root, std::string_view line) {
  std::string folder = check_present(path_text(root));
  if (ends_with_separator(folder)) folder.pop_back();
  if (line.starts_with('/')) line.remove_prefix(1);
  return folder + "/" + std::string(line);
}

Expected<std::string, IoError> read_whole(const Path& path) {
  auto file = File::open_read(path);
  if (!file) return Unexpected{IoError::from_os(file.error())};
  std::string content;
  char buffer[4096];
  for (;;) {
    auto got = file->read(buffer, sizeof buffer);
    if (!got) return Unexpected{IoError::from_os(got.error())};
    if (*got == 0) break;
    content.append(buffer, *got);
  }
  if (!is_valid_utf8(content))
    return Unexpected{IoError::with_text(ErrorKind::invalid_data, "stream did not contain valid UTF-8")};
  return content;
}

}  // namespace

std::vector<std::string_view> list_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

std::optional<IgnoreRule> IgnoreRule::parse(std::string_view line, const Path& root) {
  std::string_view rest = trim_white_space(line);
  if (rest.empty()) return std::nullopt;
  IgnoreRule rule;
  rule.root = root;
  if (rest.ends_with('/')) {
    rule.dir_only = true;
    rest.remove_suffix(1);
  }
  rule.anchored = rest.find('/') != std::string_view::npos;
  if (rest.starts_with('!')) {
    rule.negated = true;
    rest = trim_leading_white_space(rest.substr(1));
  }
  std::string text;
  if (rule.anchored)
    text = anchored_pattern_text(root, rest);
  else if (rest.starts_with('*'))
    text = std::string(rest);
  else
    text = "*" + std::string(rest);
  auto pattern = Pattern::compile(text);
  if (!pattern) return std::nullopt;
  rule.pattern = std::move(*pattern);
  return rule;
}

Expected<IgnoreFile, IgnoreError> IgnoreFile::load(const Path& list_path) {
  IgnoreFile list;
  list.root = list_path.parent_path();
  auto content = read_whole(list_path);
  if (!content) return Unexpected{IgnoreError::io(std::move(content.error()))};
  for (std::string_view line : list_lines(*content)) {
    auto rule = IgnoreRule::parse(line, list.root);
    if (rule) list.rules.push_back(std::move(*rule));
  }
  return list;
}

// A plain rule excludes what its pattern matches; a negated rule re-includes
// what its pattern does NOT match and leaves alone what it matches. A
// folders-only rule meeting an entry that is not a folder applies exactly when
// it is negated.
bool IgnoreFile::excludes(const Path& full_path, bool is_folder) const {
  const std::u32string text = code_points(path_to_utf8(full_path));
  bool excluded = false;
  for (const IgnoreRule& rule : rules) {
    bool applies =
        rule.dir_only && !is_folder ? rule.negated : rule.pattern.matches(text, rule.anchored) != rule.negated;
    if (applies) excluded = !rule.negated;
  }
  return excluded;
}

}  // namespace tessel
