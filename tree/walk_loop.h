// The walks' loop test: a folder closes a loop when it is, by the file
// system's identity, one of the folders open on the walk's current path.
#pragma once

#include <algorithm>
#include <iterator>

#include "platform/files.h"

namespace tessel {

// Whether a folder of this identity is one of open_folders (each with an
// `identity` field), the innermost (last) compared first. Walks compare every
// folder they are about to enter, not only those reached through a link: Wine
// shows a host-side link to a folder as an ordinary folder whose reparse tag
// cannot be told apart, and on a real file system an ordinary folder never
// equals one of its ancestors, so this catches every loop and changes nothing
// else.
template <class OpenFolders>
bool closes_loop(const OpenFolders& open_folders, const FileIdentity& identity) {
  return std::any_of(std::rbegin(open_folders), std::rend(open_folders),
                     [&](const auto& folder) { return folder.identity == identity; });
}

}  // namespace tessel
