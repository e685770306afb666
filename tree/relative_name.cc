#include "tree/relative_name.h"

namespace tessel {

std::optional<RelativeName> name_relative_to(const Path& root, const Path& path) {
  auto in_path = path.begin();
  for (const Path& component : root) {
    // A root written with a trailing separator ends in an empty component.
    if (component.empty()) continue;
    if (in_path == path.end() || *in_path != component) return std::nullopt;
    ++in_path;
  }
  RelativeName name;
  for (; in_path != path.end(); ++in_path) {
    if (in_path->empty()) continue;
    auto text = path_text(*in_path);
    if (!text) return std::nullopt;
    if (!name.empty()) name += '/';
    // A component never holds a separator on Windows; this keeps the name
    // free of "\" even where a system allows one.
    for (char& c : *text)
      if (c == '\\') c = '/';
    name += *text;
  }
  // At its exact size: a large tree keeps every name until the run ends.
  return RelativeName(name);
}

}  // namespace tessel
