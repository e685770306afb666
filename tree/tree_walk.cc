#include "tree/tree_walk.h"

#include <utility>

#include "tree/walk_loop.h"

namespace tessel {

TreeWalk::TreeWalk(Path root) : root_(std::move(root)) {}

// The root is resolved like a link: its kind is that of its final target.
WalkStep TreeWalk::start() {
  auto kind = entry_kind(root_, true);
  if (!kind) return WalkProblem{root_};
  if (*kind == EntryKind::folder) return enter_folder(root_, 0);
  return WalkEntry{root_, *kind, 0};
}

// Every folder is compared by identity with the folders open on the walk's
// path before it is entered (see closes_loop).
WalkStep TreeWalk::enter_folder(Path path, int depth) {
  auto identity = file_identity(path);
  if (!identity) return WalkProblem{std::nullopt};
  if (closes_loop(open_, *identity)) return WalkProblem{std::move(path)};
  OpenFolder folder{path, *identity, depth, std::nullopt, false};
  // A folder at the depth limit is never read, so a failure to list it would
  // never be reported: it is not opened at all.
  if (depth < tree_walk_depth_limit) {
    auto listing = FolderListing::open(path);
    if (listing)
      folder.listing = std::move(*listing);
    else
      folder.open_failed = true;
  }
  open_.push_back(std::move(folder));
  return WalkEntry{std::move(path), EntryKind::folder, depth};
}

std::optional<WalkStep> TreeWalk::next() {
  if (!started_) {
    started_ = true;
    return start();
  }
  while (!open_.empty()) {
    OpenFolder& innermost = open_.back();
    if (innermost.open_failed) {
      // Reported when the walk turns to the listing, after the folder itself
      // was yielded (and so not when the folder was left as ignored).
      Path folder = std::move(innermost.path);
      open_.pop_back();
      return WalkProblem{std::move(folder)};
    }
    if (!innermost.listing) {
      open_.pop_back();
      continue;
    }
    auto listed = innermost.listing->next();
    if (!listed) return WalkProblem{std::nullopt};
    if (!*listed) {
      open_.pop_back();
      continue;
    }
    Path path = innermost.path / (*listed)->name;
    int depth = innermost.depth + 1;
    EntryKind kind = (*listed)->kind;
    if (kind == EntryKind::link) {
      auto target = entry_kind(path, true);
      if (!target) return WalkProblem{std::move(path)};
      kind = *target;
    }
    if (kind == EntryKind::folder) return enter_folder(std::move(path), depth);
    return WalkEntry{std::move(path), kind, depth};
  }
  return std::nullopt;
}

void TreeWalk::leave_innermost() {
  if (!open_.empty()) open_.pop_back();
}

}  // namespace tessel
