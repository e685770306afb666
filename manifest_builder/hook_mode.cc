/*
 * Decides whether a run counts as a hook run, by comparing the executable's file name and the
 * arguments with one fixed word. Both are gathered before the comparison, so a name that cannot be
 * found or an argument that is not UTF-8 is reported even where the other would have settled the
 * answer.
 */
#include "manifest_builder/hook_mode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "manifest_builder/package_paths.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "report/failure.h"

namespace tessel {

namespace {

constexpr std::string_view hook_name = "pre-commit";

// An argument that is not text, for the report: the argument with every
// byte that is not printable ASCII as \xNN.
struct ArgumentNotText {
  std::string bytes;
};

std::string diagnostic_form(const ArgumentNotText& error) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string form = "\"";
  // The unsigned type matters: a byte such as 0xFF taken as a negative char would index outside
  // the digit table. Here it gives digits[15] twice, so the text reads \xFF.
  for (unsigned char c : error.bytes) {
    if (c == '"' || c == '\\') form += '\\';
    if (c >= 0x20 && c < 0x7F) {
      form += static_cast<char>(c);
    } else {
      form += "\\x";
      form += digits[c >> 4];
      form += digits[c & 0xF];
    }
  }
  return form + "\"";
}

std::string executable_name() {
  auto path = executable_path();
  if (!path) fail("Can't get path to this program:" + IoError::from_os(path.error()).short_description());
  Path name = path->filename();
  if (name.empty())
    fail(
        "Can't parse executable name of this program for the git hook check. This means I can't automatically add "
        "the generated hash manifest and version file to the git index if this program is being used as a "
        "pre-commit git hook; if this is the case, you'll need to manually git add them.");
  return check_present(path_text(name));
}

// Every argument as text, read whole before any is compared.
std::vector<std::string> argument_texts(int argc, char** argv) {
  std::vector<std::string> arguments = program_arguments(argc, argv);
  // The first argument that is not UTF-8 goes to check as a ready-made error, carrying its raw
  // bytes so that the report can show them.
  for (const auto& argument : arguments) {
    if (!is_valid_utf8(argument)) check(Expected<void, ArgumentNotText>{Unexpected{ArgumentNotText{argument}}});
  }
  return arguments;
}

}  // namespace

bool is_hook_run(int argc, char** argv) {
  // The match is on the whole word: an executable called pre-commit.exe does not count by its
  // name, yet an argument pre-commit still turns hook mode on.
  std::string name = executable_name();
  std::vector<std::string> arguments = argument_texts(argc, argv);
  return name == hook_name || std::find(arguments.begin(), arguments.end(), hook_name) != arguments.end();
}

}  // namespace tessel
