/*
 * Starts git on the two paths and turns the outcome into one of three endings: a success line, the
 * manual command, or, when git cannot be started, the end of the run. A nonzero status from git is
 * only reported, so the caller carries on.
 */
#include "manifest_builder/git_staging.h"

#include <string>

#include "manifest_builder/package_paths.h"
#include "platform/process.h"
#include "report/failure.h"
#include "report/output.h"

namespace tessel {

namespace {

OsResult<int> run_git(const std::vector<std::string>& args) {
  auto git = find_on_search_path("git");
  // A failed lookup is returned as an error like a failed start, so the caller's one check covers
  // both.
  if (!git) return Unexpected{OsError{os_code_not_found()}};
  return run_process(*git, args);
}

}  // namespace

void stage_with_git(const Path& manifest_path, const Path& version_path) {
  std::string manifest = check_present(path_text(manifest_path));
  std::string version = check_present(path_text(version_path));
  int status = check(run_git({"add", manifest, version}),
                     "Can't run `git add` to add the hash manifest and version files to git's index");
  if (status == 0) {
    print_line("Hash manifest and version files have been added to git's index; ready to commit.");
    return;
  }
  print_line(
      "Can't execute `git add`: this program is being used as a git pre-commit hook, but it's unable to "
      "automatically add the manifest and version files to git's index. You will have to do this manually "
      "before you commit with the following command: git add " +
      manifest + " " + version);
}

}  // namespace tessel
