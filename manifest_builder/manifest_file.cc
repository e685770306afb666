#include "manifest_builder/manifest_file.h"

#include <string>

#include "manifest_builder/package_paths.h"
#include "manifest_builder/replace_file.h"
#include "report/failure.h"
#include "report/output.h"

namespace tessel {

void announce_manifest(const Path& manifest_path) {
  if (anything_at(manifest_path))
    print_line("Rebuilding " + std::string(package_name) + "'s manifest...");
  else
    print_line("Creating initial " + std::string(package_name) + " manifest...");
}

void write_manifest(const Path& manifest_path, const Path& temporary, std::string_view text) {
  std::string shown_path = path_to_utf8(manifest_path);
  auto replaced = replace_file(manifest_path, temporary, text);
  if (!replaced) {
    const ReplaceFailure& failure = replaced.error();
    if (failure.step == ReplaceStep::create)
      fail("couldn't create or open " + shown_path + ": " + failure.error.short_description());
    fail("Couldn't write to " + shown_path + ": " + failure.error.short_description());
  }
  print_line("Manifest written out to '" + shown_path + "'.");
}

}  // namespace tessel
