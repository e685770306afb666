// Step 1 of a run: is the current folder a MUSHclient folder?
#pragma once

#include <array>
#include <string_view>

#include "platform/path.h"

namespace tessel {

// The names whose presence marks a MUSHclient folder, in the order they are
// looked up.
inline constexpr std::array<std::string_view, 3> mush_folder_markers{"MUSHclient.exe", "worlds",
                                                                     "mushclient_prefs.sqlite"};

// The process's current folder; a failure to get it is an unexpected failure.
Path get_working_folder();

// Whether folder holds an entry named exactly like one of the markers (any
// kind of entry). The whole listing is read first, so a failed entry ends the
// run even after a marker was listed.
bool is_mush_folder(const Path& folder);

}  // namespace tessel
