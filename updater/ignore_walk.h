// The two walks over the working folder: what one list keeps, and the
// ignored entries that no list keeps.
#pragma once

#include <set>
#include <vector>

#include "platform/expected.h"
#include "platform/path.h"
#include "tree/tree_types.h"
#include "updater/ignore_error.h"
#include "updater/ignore_file.h"

namespace tessel {

// The full paths below the list's root that the list keeps: links followed,
// entries named ".git" and entries whose information cannot be read left out,
// excluded entries left out with everything below them. A folder that is one
// of the folders the walk came through is kept but not entered again. A
// folder that cannot be listed, or an entry of a listing that cannot be read,
// gives the I/O kind of IgnoreError.
Expected<std::vector<Path>, IgnoreError> included_paths(const IgnoreFile& list);

// The relative names of the entries below working_folder whose full paths are
// not in included, without entering ignored folders or links. A walk error
// ends the run ("Error traversing directory: ...").
IgnoredSet collect_ignored_names(const Path& working_folder, const std::set<Path>& included);

}  // namespace tessel
