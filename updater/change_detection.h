// Step 7 of a run: which files of the package to fetch.
#pragma once

#include <string>
#include <vector>

#include "tree/tree_types.h"

namespace tessel {

struct ChangeSet {
  std::vector<RelativeName> new_files;       // in the manifest, not in the folder; in key order
  std::vector<RelativeName> modified_files;  // digest texts differ; in key order
};

// Compares the manifest with the folder's snapshot. Names that only the
// folder has, and names with the placeholder digest on either side, are
// left alone. An empty manifest or snapshot, and first entries whose digest
// texts differ in length, end the run.
ChangeSet detect_changes(HashManifest manifest, LocalSnapshot snapshot);

// "Done. {new} new files, {modified} modified files."
std::string counts_line(const ChangeSet& changes);

// The new files, then the modified files: the order of the downloads.
std::vector<RelativeName> download_list(ChangeSet changes);

}  // namespace tessel
