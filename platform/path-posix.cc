/*
 * Converts between UTF-8 and paths that are plain bytes here, so nothing is re-encoded; only
 * path_text checks the bytes, and it gives nothing when they are not valid UTF-8.
 */
#include "platform/path.h"
#include "platform/utf8.h"

namespace tessel {

std::string path_to_utf8(const Path& path) { return path.native(); }

std::optional<std::string> path_text(const Path& path) {
  if (!is_valid_utf8(path.native())) return std::nullopt;
  return path.native();
}
Path path_from_utf8(std::string_view utf8) { return Path(std::string(utf8)); }
PathRules system_path_rules() { return PathRules::posix; }
char preferred_separator() { return '/'; }

Path join_path(const Path& base, std::string_view utf8_name) { return base / path_from_utf8(utf8_name); }

}  // namespace tessel
