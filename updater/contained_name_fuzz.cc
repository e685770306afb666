// libFuzzer target for the containment test of the manifest's names. The
// input is split at its first NUL byte into two names. Beyond the sanitizers'
// own checks it aborts when a name that passes under POSIX rules leads out of
// the folder once joined to it and normalised, when one passes under Windows
// rules but not under POSIX rules, when the outcome changes with the kind of
// separator or the case of ASCII letters, or when two names that pass do not
// pass joined, or a joined name passes while its first part does not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "updater/contained_name.h"

namespace {

using tessel::PathRules;
using tessel::stays_inside;

void check(bool condition) {
  if (!condition) std::abort();
}

std::string mapped(std::string_view text, char (*map)(char)) {
  std::string out(text);
  for (char& c : out) c = map(c);
  return out;
}

char to_slash(char c) { return c == '\\' ? '/' : c; }
char to_backslash(char c) { return c == '/' ? '\\' : c; }
char ascii_flip(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? static_cast<char>(c ^ 0x20) : c; }

// Whether the name, with both separators as "/", stays within /root once
// normalised as the system would resolve "." and "..".
bool normalises_inside(std::string_view name) {
  std::filesystem::path joined = std::filesystem::path("/root/") / mapped(name, to_slash);
  std::string normal = joined.lexically_normal().generic_string();
  return normal == "/root" || normal.starts_with("/root/");
}

void check_name(std::string_view name) {
  for (PathRules rules : {PathRules::posix, PathRules::windows}) {
    bool inside = stays_inside(name, rules);
    check(stays_inside(name, rules) == inside);
    check(stays_inside(mapped(name, to_slash), rules) == inside);
    check(stays_inside(mapped(name, to_backslash), rules) == inside);
    check(stays_inside(mapped(name, ascii_flip), rules) == inside);
  }
  if (stays_inside(name, PathRules::windows)) check(stays_inside(name, PathRules::posix));
  if (stays_inside(name, PathRules::posix)) check(normalises_inside(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\0');
  std::string_view first = input.substr(0, cut);
  std::string_view second = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  check_name(first);
  if (second.empty()) return 0;
  check_name(second);

  std::string joined = std::string(first) + "/" + std::string(second);
  check_name(joined);
  for (PathRules rules : {PathRules::posix, PathRules::windows}) {
    if (stays_inside(first, rules) && stays_inside(second, rules)) check(stays_inside(joined, rules));
    if (stays_inside(joined, rules)) check(stays_inside(first, rules));
  }
  return 0;
}
