/*
 * Forms the builder's paths from the current folder, tests whether a path is taken, and clears
 * temporary files left beside the targets.
 */
#include "manifest_builder/package_paths.h"

#include "platform/files.h"
#include "platform/replace_file.h"
#include "report/failure.h"

namespace tessel {

PackagePaths find_package_paths() {
  Path working_folder = check(current_folder());
  // The std::string is needed because a string_view cannot be joined to a literal with +.
  return PackagePaths{working_folder, join_path(working_folder, package_name),
                      join_path(working_folder, std::string(package_name) + ".hashroll")};
}

bool anything_at(const Path& path) { return entry_kind(path, true).has_value(); }

void remove_leftovers(const std::vector<Path>& targets) {
  for (const Path& target : targets) {
    // The first leftover that stays ends the run, so later targets are not tried.
    if (auto removed = remove_leftover_temporary(target); !removed)
      fail("Can't remove " + path_to_utf8(temporary_path_for(target)) +
           ", left by an earlier run: " + removed.error().short_description());
  }
}

}  // namespace tessel
