#include "manifest_builder/package_paths.h"

#include "platform/files.h"
#include "report/failure.h"

namespace tessel {

PackagePaths find_package_paths() {
  Path working_folder = check(current_folder());
  return PackagePaths{working_folder, join_path(working_folder, package_name),
                      join_path(working_folder, std::string(package_name) + ".hashroll")};
}

bool anything_at(const Path& path) { return entry_kind(path, true).has_value(); }

Path temporary_for(const PackagePaths& paths, const Path& target) {
  Path name = target.filename();
  name += ".tmp";
  return paths.working_folder / name;
}

}  // namespace tessel
