// hashroll: hashes the package folder into its hash manifest, advances the
// version stamp and, as git's pre-commit hook, stages both files.
#include "manifest_builder/git_staging.h"
#include "manifest_builder/hook_mode.h"
#include "manifest_builder/manifest_file.h"
#include "manifest_builder/package_paths.h"
#include "manifest_builder/version_file.h"
#include "report/failure.h"
#include "report/output.h"
#include "tree/hash_tree.h"
#include "tree/manifest_text.h"

namespace tessel {

static int build_manifest(int argc, char** argv) {
  PackagePaths paths = find_package_paths();
  // A missing package folder is no failure: the run ends with status 0 before anything is written.
  if (!anything_at(paths.package_folder)) {
    print_line("The '" + std::string(package_name) + "' directory doesn't exist; unable to create / update manifest.");
    return 0;
  }
  announce_manifest(paths.manifest);
  Path version_path = check_version_file(paths.package_folder);
  remove_leftovers({paths.manifest, version_path});
  // The version file is hashed before its stamp advances, so the manifest holds the digest of the
  // old stamp, or no entry for it on a first run.
  HashManifest manifest = hash_tree(paths.package_folder, IgnoredSet{});
  write_manifest(paths.manifest, manifest_text(manifest));
  update_version_file(version_path);
  // The arguments are examined only now, so one that is not text is reported after the manifest
  // has been written and the stamp handled.
  if (!is_hook_run(argc, argv)) return 0;
  stage_with_git(paths.manifest, version_path);
  return 0;
}

}  // namespace tessel

int main(int argc, char** argv) {
  return tessel::run_program(tessel::Program::manifest_builder,
                             [argc, argv] { return tessel::build_manifest(argc, argv); });
}
