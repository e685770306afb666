/*
 * Decides from the text alone, without touching the file system, whether a relative name can lead
 * out of the folder it is joined to. stays_inside refuses bad beginnings first, then cuts the name
 * at each separator and passes every component to component_stays_inside, which adds the device,
 * colon and trimming tests under Windows rules.
 */
#include "updater/contained_name.h"

#include <array>

namespace tessel {

namespace {

// Compares plain ranges, so the result does not depend on the locale and the bytes of non-ASCII
// UTF-8 text stay as they are.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

// Windows opens the device whatever follows the name's first "." and ignores
// spaces before it: "nul", "NUL.txt" and "Con .log" are all devices.
bool is_device_name(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : plain)
    if (equals_ignoring_case(base, device)) return true;
  // Exactly one digit from 1 to 9 counts: "COM1" is a device, "COM0" and "COM10" are not.
  if (base.size() == 4 && base[3] >= '1' && base[3] <= '9')
    return equals_ignoring_case(base.substr(0, 3), "COM") || equals_ignoring_case(base.substr(0, 3), "LPT");
  return false;
}

// Windows drops a component's trailing dots and spaces, so ". ." and "..."
// would lead to the parent folder like "..".
bool trims_to_parent(std::string_view component) {
  std::size_t dots = 0;
  for (char c : component) {
    if (c == '.')
      ++dots;
    else if (c != ' ')
      return false;
  }
  // A single "." is the folder itself and passes, as does a component of spaces only.
  return dots >= 2;
}

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool component_stays_inside(std::string_view component, PathRules rules) {
  if (component == "..") return false;
  if (rules != PathRules::windows) return true;
  return component.find(':') == std::string_view::npos && !is_device_name(component) && !trims_to_parent(component);
}

}  // namespace

bool stays_inside(std::string_view relative_name, PathRules rules) {
  if (relative_name.empty() || relative_name[0] == '/' || relative_name[0] == '\\') return false;
  // Applies under both rules: "C:x" is refused even for POSIX, where a colon further on, as in
  // "ab:c", is accepted.
  if (relative_name.size() >= 2 && is_drive_letter(relative_name[0]) && relative_name[1] == ':') return false;
  std::string_view rest = relative_name;
  for (;;) {
    // For "a/../b" the first turn tests "a" and leaves "../b"; the second tests ".." and refuses
    // the name. Empty components, as in "a//b", pass.
    std::size_t cut = rest.find_first_of("/\\");
    if (!component_stays_inside(rest.substr(0, cut), rules)) return false;
    // Checked after the component test, so that the last component is tested too.
    if (cut == std::string_view::npos) return true;
    rest.remove_prefix(cut + 1);
  }
}

std::string outside_folder_line(std::string_view relative_name) {
  return "Skipping '" + std::string(relative_name) + "': it lies outside the MUSHclient folder.";
}

}  // namespace tessel
