// Where a downloaded file is written, and the name its destination ends in.
#pragma once

#include <string>
#include <string_view>

#include "platform/path.h"

namespace tessel {

// The destination's text: the working folder's text, then the system's
// separator (left out when the text already ends in one, as at a drive root),
// then the relative name unchanged, its "/" kept. On Windows "\" and "/" both
// count as an ending separator, on POSIX only "/".
template <class Char>
std::basic_string<Char> destination_text(std::basic_string_view<Char> working_folder,
                                         std::basic_string_view<Char> relative_name, PathRules rules) {
  std::basic_string<Char> text(working_folder);
  Char last = text.empty() ? Char{} : text.back();
  bool ends_in_separator = last == Char('/') || (rules == PathRules::windows && last == Char('\\'));
  if (!ends_in_separator) text += rules == PathRules::windows ? Char('\\') : Char('/');
  text += relative_name;
  return text;
}

// The destination of a relative name below the working folder, by the
// system's rules.
Path destination_path(const Path& working_folder, std::string_view relative_name);

// The last component of a relative name, with "/" (and on Windows also "\")
// separating components.
std::string_view destination_name(std::string_view relative_name, PathRules rules);

}  // namespace tessel
