// Where the builder finds the package and puts what it writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace tessel {

inline constexpr std::string_view package_name = "tessel";

struct PackagePaths {
  Path working_folder;  // the working copy's top folder
  Path package_folder;  // tessel, the folder that is hashed
  Path manifest;        // tessel.hashroll, beside the package folder
};

// The process's current folder and the paths formed from it; a failure to
// get the folder is an unexpected failure.
PackagePaths find_package_paths();

// Whether anything is at path, links followed: a failed query counts as
// nothing there, a dangling link for one.
bool anything_at(const Path& path);

// Removes what an earlier run that was killed midway may have left at the
// temporary names of the files it replaces, so that none of it is hashed; a
// leftover that cannot be removed ends the run.
void remove_leftovers(const std::vector<Path>& targets);

}  // namespace tessel
