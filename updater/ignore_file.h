// One ignore list: its lines as rules, and whether those rules exclude an
// entry.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "platform/path.h"
#include "updater/ignore_error.h"
#include "updater/ignore_pattern.h"

namespace tessel {

// One usable line of a list.
struct IgnoreRule {
  Pattern pattern;
  Path root;              // the folder of its list
  bool anchored = false;  // the line held "/": the pattern starts with root's path, separators match literally
  bool negated = false;   // the line began with "!"
  bool dir_only = false;  // the line ended with "/"

  // The rule of one line, or nothing for a line that is empty once trimmed or
  // whose pattern text is invalid. An anchored line under a root whose path
  // is not valid text ends the run.
  static std::optional<IgnoreRule> parse(std::string_view line, const Path& root);
};

struct IgnoreFile {
  std::vector<IgnoreRule> rules;
  Path root;

  // Reads the list at list_path (UTF-8 only; a byte-order mark stays part of
  // the first line).
  static Expected<IgnoreFile, IgnoreError> load(const Path& list_path);

  // Whether the rules exclude the entry at full_path; the last rule that
  // applies decides.
  bool excludes(const Path& full_path, bool is_folder) const;
};

// A list's text split into lines at LF, one CR before each LF or at the very
// end dropped; no line after a final LF.
std::vector<std::string_view> list_lines(std::string_view text);

}  // namespace tessel
