#include "manifest_builder/version_file.h"

#include <string>

#include "manifest_builder/pack_version.h"
#include "manifest_builder/package_paths.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/unicode_text.h"
#include "platform/utf8.h"
#include "report/failure.h"
#include "report/output.h"

namespace tessel {

namespace {

std::string read_all(File& file, const std::string& shown_path) {
  std::string content;
  char buffer[4096];
  for (;;) {
    auto got = file.read(buffer, sizeof buffer);
    if (!got) fail("Can't read version file " + shown_path + ": " + IoError::from_os(got.error()).short_description());
    if (*got == 0) return content;
    content.append(buffer, *got);
  }
}

// The stamp in the existing file. The file is opened for writing too, so that
// a file the builder may not rewrite ends the run before anything changes.
PackVersion read_version_file(const Path& version_path, const std::string& shown_path) {
  auto file = File::open_read_write(version_path);
  if (!file) fail("Can't write to " + shown_path + ": " + IoError::from_os(file.error()).short_description());
  std::string content = read_all(*file, shown_path);
  if (!is_valid_utf8(content)) fail("Can't read version file " + shown_path + ": stream did not contain valid UTF-8");
  return PackVersion::parse(trim_white_space(content));
}

// The failure's short description, or for a temporary name that is taken,
// what is in the way.
std::string what_failed(const ReplaceFailure& failure) {
  std::string description = failure.error.short_description();
  if (failure.step != ReplaceStep::leftover) return description;
  return path_to_utf8(failure.temporary) + " is in the way (" + description + ")";
}

}  // namespace

Path check_version_file(const Path& package_folder) {
  Path version_path = join_path(package_folder, std::string(package_name) + ".ver");
  if (!anything_at(version_path))
    print_line(std::string(package_name) + "'s version file not found; one will be created.");
  return version_path;
}

void update_version_file(const Path& version_path) {
  std::string shown_path = path_to_utf8(version_path);
  bool exists = anything_at(version_path);
  PackVersion version;
  if (exists) {
    version = read_version_file(version_path, shown_path);
    version.bump();
  } else {
    version = PackVersion::today();
  }
  auto replaced = replace_file(version_path, version.to_text());
  if (replaced) return;
  const ReplaceFailure& failure = replaced.error();
  switch (failure.step) {
    case ReplaceStep::flush:
      result_check_failed("Can't write version out to file.", failure.error.diagnostic());
    case ReplaceStep::leftover:
    case ReplaceStep::create:
    case ReplaceStep::move:
      // A missing file that cannot come into being ends the run; an existing
      // one that cannot be replaced keeps its old stamp and the run goes on.
      if (!exists) fail("couldn't create " + shown_path + ": " + what_failed(failure));
      break;
    case ReplaceStep::write:
    case ReplaceStep::close:
      break;
  }
  print_line("Can't write new version to " + shown_path + ": " + what_failed(failure));
}

}  // namespace tessel
