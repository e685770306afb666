// Paths in the system's own form: UTF-16 on Windows, bytes on POSIX. Relative
// names and all messages are UTF-8, so conversion happens at this boundary.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

using Path = std::filesystem::path;

// UTF-8 text of a path; on Windows an unpaired surrogate becomes U+FFFD.
std::string path_to_utf8(const Path& path);
// The UTF-8 text of a path that is valid text, or nothing: on Windows a path
// with an unpaired surrogate, on POSIX one whose bytes are not valid UTF-8.
std::optional<std::string> path_text(const Path& path);
// The path for a UTF-8 text.
Path path_from_utf8(std::string_view utf8);

// The folder separator that the system's own paths use.
char preferred_separator();

// Whose rules the system's file names follow: on Windows "\" separates folders
// as "/" does, names can hold drive letters and alternate data streams, and
// some names are devices; on POSIX only "/" separates.
enum class PathRules { posix, windows };
PathRules system_path_rules();

// path joined with one more component (a name or a relative name with "/").
Path join_path(const Path& base, std::string_view utf8_name);

}  // namespace tessel
