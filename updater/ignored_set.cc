#include "updater/ignored_set.h"

#include <set>
#include <vector>

#include "platform/files.h"
#include "report/failure.h"
#include "updater/ignore_file.h"
#include "updater/ignore_walk.h"

namespace tessel {

namespace {

// Something is at path, links followed. Only a missing entry (a dangling link
// among them) counts as no list; anything else there is read, so a list that
// cannot be reached ends the run instead of being passed over.
bool list_present(const Path& path) {
  auto kind = entry_kind(path, true);
  return kind || kind_of_os_error(kind.error().code) != ErrorKind::not_found;
}

}  // namespace

IgnoredSet build_ignored_set(const Path& working_folder) {
  std::vector<IgnoreFile> lists;
  for (std::string_view name : ignore_list_names) {
    Path path = join_path(working_folder, name);
    if (!list_present(path)) continue;
    lists.push_back(check(IgnoreFile::load(path)));
  }
  if (lists.empty()) return {};
  std::set<Path> included;
  for (const IgnoreFile& list : lists) {
    std::vector<Path> kept = check(included_paths(list));
    included.insert(kept.begin(), kept.end());
  }
  return collect_ignored_names(working_folder, included);
}

}  // namespace tessel
