// Tree hashing: the regular files below a root folder as a sorted map from
// relative name to digest text.
#pragma once

#include "platform/path.h"
#include "tree/tree_types.h"

namespace tessel {

// Walks root (links followed, at most 11 components deep, in the order the
// system lists entries) and digests every regular file on two worker threads
// while the walk goes on. A file whose relative name is in ignored is not
// opened and gets placeholder_digest; a folder whose name is in ignored is
// not entered. Each walk problem that names an entry writes "Symlink loop
// detected at " and its relative name on standard error, and the run goes on;
// the hashing bar is drawn on standard output while the digests are
// collected. Any other failure ends the program.
LocalSnapshot hash_tree(const Path& root, const IgnoredSet& ignored);

}  // namespace tessel
