/*
 * Sorts the manifest's names into new, modified or neither by looking each up in the local
 * snapshot, then words the counts and orders the downloads. Before comparing, detect_changes
 * requires an entry in both maps and the same digest length in their first entries.
 */
#include "updater/change_detection.h"

#include <optional>

#include "report/failure.h"

namespace tessel {

namespace {

std::optional<std::size_t> first_digest_length(const std::map<RelativeName, DigestText>& map) {
  if (map.empty()) return std::nullopt;
  return map.begin()->second.size();
}

}  // namespace

ChangeSet detect_changes(HashManifest manifest, LocalSnapshot snapshot) {
  // Only the two first entries are measured; a later entry of another length
  // simply compares unequal.
  std::size_t measured = check_present(first_digest_length(manifest));
  std::size_t local = check_present(first_digest_length(snapshot));
  if (measured != local)
    fail("Error comparing hashes: hash lengths of the downloaded manifest and locally-generated one differ.");
  // Built to the measured length, so that two sides with 64-character digests are tested against
  // 64 dashes, not 128.
  const DigestText placeholder(measured, '-');

  // Dropped only after measuring: "" sorts before every other key, so where present it was the
  // entry measured. Both maps are by-value parameters, so the caller's own stay unchanged.
  manifest.erase("");
  snapshot.erase("");

  ChangeSet changes;
  for (const auto& [name, digest] : manifest) {
    auto local_entry = snapshot.find(name);
    if (local_entry == snapshot.end()) {
      changes.new_files.push_back(name);
      continue;
    }
    // Follows the lookup, so a placeholder in the manifest still counts as new when the folder
    // lacks the name.
    if (digest == placeholder || local_entry->second == placeholder) continue;
    if (digest != local_entry->second) changes.modified_files.push_back(name);
  }
  return changes;
}

std::string counts_line(const ChangeSet& changes) {
  return "Done. " + std::to_string(changes.new_files.size()) + " new files, " +
         std::to_string(changes.modified_files.size()) + " modified files.";
}

std::vector<RelativeName> download_list(ChangeSet changes) {
  std::vector<RelativeName> list = std::move(changes.new_files);
  // Appended without sorting again: each group keeps its key order.
  list.insert(list.end(), std::make_move_iterator(changes.modified_files.begin()),
              std::make_move_iterator(changes.modified_files.end()));
  return list;
}

}  // namespace tessel
