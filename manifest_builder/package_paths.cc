#include "manifest_builder/package_paths.h"

#include "manifest_builder/unicode_text.h"
#include "platform/files.h"
#include "report/failure.h"

namespace tessel {

PackagePaths find_package_paths() {
  Path working_folder = check(current_folder());
  return PackagePaths{working_folder, join_path(working_folder, package_name),
                      join_path(working_folder, std::string(package_name) + ".hashroll")};
}

bool anything_at(const Path& path) { return entry_kind(path, true).has_value(); }

std::optional<std::string> path_text(const Path& path) {
  // Valid when it is UTF-8 that gives the same path back, which also rules
  // out Windows names with unpaired surrogates.
  std::string text = path_to_utf8(path);
  if (!is_valid_utf8(text) || path_from_utf8(text) != path) return std::nullopt;
  return text;
}

Path temporary_for(const PackagePaths& paths, const Path& target) {
  Path name = target.filename();
  name += ".tmp";
  return paths.working_folder / name;
}

}  // namespace tessel
