// The version file tessel.ver inside the package folder, which holds the
// package's version stamp.
#pragma once

#include "platform/path.h"

namespace tessel {

// The version file's path; prints a notice when nothing is there yet.
Path check_version_file(const Path& package_folder);

// Advances the stamp in the version file, or creates the file with today's
// stamp. The new text is written to a temporary file beside the version file
// first and replaces it only once it is whole, so the old stamp stays
// readable whatever fails. A failed write of the new text is reported in a
// line and the run goes on; the other failures end the run.
void update_version_file(const Path& version_path);

}  // namespace tessel
