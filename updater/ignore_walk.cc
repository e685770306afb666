#include "updater/ignore_walk.h"

#include <optional>
#include <utility>

#include "platform/files.h"
#include "report/failure.h"
#include "tree/relative_name.h"
#include "tree/walk_loop.h"

namespace tessel {

namespace {

// A folder on a walk's current path, with its listing open.
struct OpenFolder {
  Path path;
  FileIdentity identity;
  FolderListing listing;
};

// Opens folder to be walked below the folders in open, or gives nothing when
// it is one of them (a loop).
OsResult<std::optional<OpenFolder>> open_unless_loop(const std::vector<OpenFolder>& open, const Path& folder) {
  auto identity = file_identity(folder);
  if (!identity) return Unexpected{identity.error()};
  if (closes_loop(open, *identity)) return std::optional<OpenFolder>();
  auto listing = FolderListing::open(folder);
  if (!listing) return Unexpected{listing.error()};
  return std::optional<OpenFolder>(OpenFolder{folder, *identity, std::move(*listing)});
}

bool is_git_name(const Path& name) { return path_to_utf8(name) == ".git"; }

IgnoreError io_error(OsError error) { return IgnoreError::io(IoError::from_os(error)); }

[[noreturn]] void traversal_failed(OsError error) {
  fail("Error traversing directory: " + IoError::from_os(error).short_description());
}

}  // namespace

Expected<std::vector<Path>, IgnoreError> included_paths(const IgnoreFile& list) {
  std::vector<Path> kept;
  std::vector<OpenFolder> open;
  auto root = open_unless_loop(open, list.root);
  if (!root) return Unexpected{io_error(root.error())};
  open.push_back(std::move(**root));
  while (!open.empty()) {
    auto listed = open.back().listing.next();
    if (!listed) return Unexpected{io_error(listed.error())};
    if (!*listed) {
      open.pop_back();
      continue;
    }
    if (is_git_name((*listed)->name)) continue;
    Path path = open.back().path / (*listed)->name;
    auto kind = entry_kind(path, true);
    if (!kind) continue;
    bool is_folder = *kind == EntryKind::folder;
    if (list.excludes(path, is_folder)) continue;
    kept.push_back(path);
    if (!is_folder) continue;
    auto folder = open_unless_loop(open, path);
    if (!folder) return Unexpected{io_error(folder.error())};
    if (*folder) open.push_back(std::move(**folder));
  }
  return kept;
}

// Links are entries and never entered; so is a folder that is one of the
// folders the walk came through, which only a link the system does not show
// as one can produce.
IgnoredSet collect_ignored_names(const Path& working_folder, const std::set<Path>& included) {
  IgnoredSet ignored;
  std::vector<OpenFolder> open;
  auto kind = entry_kind(working_folder, true);
  if (!kind) traversal_failed(kind.error());
  if (*kind != EntryKind::folder) return ignored;
  auto root = open_unless_loop(open, working_folder);
  if (!root) traversal_failed(root.error());
  open.push_back(std::move(**root));
  while (!open.empty()) {
    auto listed = open.back().listing.next();
    if (!listed) traversal_failed(listed.error());
    if (!*listed) {
      open.pop_back();
      continue;
    }
    Path path = open.back().path / (*listed)->name;
    if (included.contains(path)) {
      if ((*listed)->kind != EntryKind::folder) continue;
      auto folder = open_unless_loop(open, path);
      if (!folder) traversal_failed(folder.error());
      if (*folder) open.push_back(std::move(**folder));
      continue;
    }
    ignored.insert(check_present(name_relative_to(working_folder, path)));
  }
  return ignored;
}

}  // namespace tessel
