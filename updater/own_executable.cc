/*
 * Asks the system for the running program's path and takes the last component as UTF-8 text; a
 * path without one is left to check_present.
 */
#include "updater/own_executable.h"

#include <optional>

#include "platform/files.h"
#include "report/failure.h"

namespace tessel {

OwnExecutable find_own_executable() {
  Path path = check(executable_path(), "Unable to get the path to the updater.");
  std::optional<std::string> file_name;
  if (path.has_filename()) file_name = path_to_utf8(path.filename());
  return OwnExecutable{path, check_present(std::move(file_name))};
}

}  // namespace tessel
