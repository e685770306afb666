#include "updater/move_aside.h"

#include "platform/files.h"
#include "report/failure.h"

namespace tessel {

// Worked on the system's own form of the name, so a name that is not valid
// text is kept as it is.
Path moved_aside_path(const Path& updater_path) {
  using String = Path::string_type;
  String name = updater_path.filename().native();
  std::size_t dot = name.rfind(Path::value_type('.'));
  String stem = dot == String::npos || dot == 0 ? name : name.substr(0, dot);
  String old_name = stem;
  for (char c : std::string_view(".old")) old_name += Path::value_type(c);
  return Path(updater_path).replace_filename(Path(old_name));
}

void move_updater_aside(const Path& updater_path) {
  check(rename_replace(updater_path, moved_aside_path(updater_path)), "Error renaming the updater.");
}

}  // namespace tessel
