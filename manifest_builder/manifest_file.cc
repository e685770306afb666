/*
 * Prints the progress lines for the manifest and replaces the file, choosing the failure text by
 * the step at which the replacement stopped. The announcement looks at whether something already
 * stands at the path, so it has to come before the write.
 */
#include "manifest_builder/manifest_file.h"

#include <string>

#include "manifest_builder/package_paths.h"
#include "platform/replace_file.h"
#include "report/failure.h"
#include "report/output.h"

namespace tessel {

void announce_manifest(const Path& manifest_path) {
  if (anything_at(manifest_path))
    print_line("Rebuilding " + std::string(package_name) + "'s manifest...");
  else
    print_line("Creating initial " + std::string(package_name) + " manifest...");
}

void write_manifest(const Path& manifest_path, std::string_view text) {
  std::string shown_path = path_to_utf8(manifest_path);
  auto replaced = replace_file(manifest_path, text);
  if (!replaced) {
    const ReplaceFailure& failure = replaced.error();
    std::string description = failure.error.short_description();
    switch (failure.step) {
      // Here the obstacle is the temporary file and not the manifest, so the text names both
      // paths.
      case ReplaceStep::leftover:
        fail("couldn't create or open " + shown_path + ": " + path_to_utf8(failure.temporary) + " is in the way (" +
             description + ")");
      // A manifest that cannot be replaced is one that could not have been
      // opened for writing either.
      case ReplaceStep::create:
      case ReplaceStep::move:
        fail("couldn't create or open " + shown_path + ": " + description);
      case ReplaceStep::write:
      case ReplaceStep::flush:
      case ReplaceStep::close:
        fail("Couldn't write to " + shown_path + ": " + description);
    }
  }
  // Reached only after a successful replacement, since fail does not return.
  print_line("Manifest written out to '" + shown_path + "'.");
}

}  // namespace tessel
