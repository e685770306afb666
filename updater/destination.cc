#include "updater/destination.h"

namespace tessel {

// Built on the system's own form of the path, so a working folder whose name
// is not valid text still comes out unchanged.
Path destination_path(const Path& working_folder, std::string_view relative_name) {
  using Char = Path::value_type;
  const Path name = path_from_utf8(relative_name);
  return Path(destination_text<Char>(working_folder.native(), name.native(), system_path_rules()));
}

std::string_view destination_name(std::string_view relative_name, PathRules rules) {
  std::size_t cut = relative_name.find_last_of(rules == PathRules::windows ? "/\\" : "/");
  return cut == std::string_view::npos ? relative_name : relative_name.substr(cut + 1);
}

}  // namespace tessel
