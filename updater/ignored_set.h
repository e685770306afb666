// The ignored set of a run: what the working folder's ignore lists leave out
// of the comparison with the hash manifest.
#pragma once

#include <array>
#include <string_view>

#include "platform/path.h"
#include "tree/tree_types.h"

namespace tessel {

// The lists looked for in the working folder, in the order they are loaded.
inline constexpr std::array<std::string_view, 2> ignore_list_names = {"tessel-standard.update-ignore",
                                                                      "tessel-custom.update-ignore"};

// Reads the lists that exist and gives the relative names of the entries that
// no loaded list keeps; empty, without walking, when there is no list. Prints
// nothing; a list that cannot be read, or a walk that fails, ends the run.
IgnoredSet build_ignored_set(const Path& working_folder);

}  // namespace tessel
