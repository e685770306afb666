// What the builder's process tests share: running the built hashroll in a
// throwaway working copy, reading what it wrote, and today's stamp.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace tessel::testing {

// A working copy in a scratch folder; sub names a folder below the scratch
// folder to use instead (for names with spaces).
class WorkingCopy {
 public:
  explicit WorkingCopy(const std::string& sub = "");
  const Path& path() const { return path_; }
  Path operator/(std::string_view relative) const { return join_path(path_, relative); }

  Path manifest() const { return *this / "tessel.hashroll"; }
  Path version_file() const { return *this / "tessel/tessel.ver"; }
  std::string manifest_text() const { return path_to_utf8(manifest()); }
  std::string version_text() const { return path_to_utf8(version_file()); }

  // The names directly in the working folder, sorted.
  std::vector<std::string> top_entries() const;

 private:
  ScratchFolder scratch_;
  Path path_;
};

struct BuilderRun {
  int status = -1;
  std::string out;
  std::string err;
  // The message lines on standard output, with the hashing bar taken out.
  std::vector<std::string> lines;
  // Whether a hashing bar was drawn and cleared.
  bool bar_drawn = false;
};

// Runs a program (hashroll by default) in folder with the backtrace setting
// removed, so that reports carry their note line.
BuilderRun run_builder(const Path& folder, const std::vector<std::string>& args = {}, RunOptions options = {},
                       const Path& program = {});

// The report's first line up to the location, for a failure on the main
// thread; the first line's beginning up to part of the failure text; and the
// builder's note line.
std::string main_failure(const std::string& failure_text);
std::string main_failure_start(const std::string& failure_text_start);
extern const std::string builder_note;

// year.month.day of the local date in the test process (on POSIX in the zone
// of a TZ value given in POSIX form, such as "UTC-14"; empty: the process's).
std::string local_date_text(const std::string& tz = "");

// The digest text of bytes as the manifest writes it.
std::string digest_of(std::string_view bytes);

// A fake git (fake_git built beside the test) installed as git in folder.
Path install_fake_git(const Path& folder, int status = 0);
// The calls the fake git in folder recorded, each its list of arguments.
std::vector<std::vector<std::string>> fake_git_calls(const Path& folder);
// The content of each file that the fake git in folder was given, in order.
std::vector<std::string> fake_git_staged(const Path& folder);

// The search path variable's list separator.
char search_path_separator();

}  // namespace tessel::testing
