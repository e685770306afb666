// The walk over a folder tree that the tree hashing visits: links followed,
// entries in the order the system lists them, depth first with each folder
// before its contents, at most tree_walk_depth_limit components deep.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "platform/files.h"
#include "platform/path.h"

namespace tessel {

// Entries whose relative name has at most this many components are visited;
// a folder at this depth is yielded but its contents are never read.
inline constexpr int tree_walk_depth_limit = 11;

struct WalkEntry {
  Path path;       // the root's path with the walked names appended
  EntryKind kind;  // with links followed: file, folder or other
  int depth;       // components of its relative name; 0 for the root
};

// Something the walk could not do. It names the entry it concerns (a link
// that cannot be resolved or that loops, a folder whose listing cannot be
// opened), or none (a failed read of an open listing, a folder whose identity
// cannot be read).
struct WalkProblem {
  std::optional<Path> entry;
};

using WalkStep = std::variant<WalkEntry, WalkProblem>;

class TreeWalk {
 public:
  explicit TreeWalk(Path root);
  // The next entry or problem; nothing once the walk is over.
  std::optional<WalkStep> next();
  // Leaves the innermost open listing: after a folder was just yielded, that
  // is the folder's own, so nothing below it is read.
  void leave_innermost();

 private:
  // A folder on the walk's current path, its listing open unless at the
  // depth limit or failed to open.
  struct OpenFolder {
    Path path;
    FileIdentity identity;
    int depth;
    std::optional<FolderListing> listing;
    bool open_failed = false;
  };

  WalkStep start();
  WalkStep enter_folder(Path path, int depth);

  Path root_;
  bool started_ = false;
  std::vector<OpenFolder> open_;
};

}  // namespace tessel
