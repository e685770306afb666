// Moving the running updater out of the way of its new copy.
#pragma once

#include "platform/path.h"

namespace tessel {

// updater_path with its last component's extension replaced by "old", in the
// same folder. The stem is the component up to its last "."; the whole
// component when it has no "." or its only "." is its first character:
// tessel-updater.exe gives tessel-updater.old, updater gives updater.old,
// my.tool.exe gives my.tool.old and .updater gives .updater.old.
Path moved_aside_path(const Path& updater_path);

// Moves the executable at updater_path to its moved-aside path, replacing a
// file already there. A failure ends the run as an unexpected failure.
void move_updater_aside(const Path& updater_path);

}  // namespace tessel
