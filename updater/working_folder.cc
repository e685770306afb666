/*
 * Finds the current folder and decides whether it is a MUSHclient folder by comparing the full
 * path of each entry with that of each marker.
 */
#include "updater/working_folder.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "report/failure.h"

namespace tessel {

Path get_working_folder() { return check(current_folder()); }

bool is_mush_folder(const Path& folder) {
  FolderListing listing = check(FolderListing::open(folder), "Can't read files in current directory.");
  std::vector<Path> entries;
  for (;;) {
    auto entry = listing.next();
    // An error ends the run, while a result without an entry marks the normal end of the listing.
    if (!entry) fail("Can't read entry in current directory: " + IoError::from_os(entry.error()).short_description());
    if (!entry->has_value()) break;
    entries.push_back(folder / (*entry)->name);
  }
  bool found = false;
  for (std::string_view marker : mush_folder_markers) {
    Path wanted = join_path(folder, marker);
    if (std::find(entries.begin(), entries.end(), wanted) != entries.end()) found = true;
  }
  return found;
}

}  // namespace tessel
