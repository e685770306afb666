// Staging the two written files with `git add` in hook mode.
#pragma once

#include "platform/path.h"

namespace tessel {

// Runs `git add {manifest} {version}`, git found along the search path only,
// so that a git planted in the working copy is never started. A git that
// fails leaves the manual command on the screen; one that cannot be started
// ends the run.
void stage_with_git(const Path& manifest_path, const Path& version_path);

}  // namespace tessel
