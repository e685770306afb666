// Helpers for the project's tests: scratch folders, files, and running a
// built program as a child process with its output captured.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace tessel::testing {

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const Path& path() const { return path_; }
  // A path below the folder, from a "/"-separated relative name.
  Path operator/(std::string_view relative) const;

 private:
  Path path_;
};

void write_file(const Path& path, std::string_view bytes);
std::string read_file(const Path& path);

// A program built beside the running test executable (".exe" added on
// Windows).
Path sibling_program(std::string_view name);

struct RunOptions {
  // Runs the child as an unprivileged user (POSIX, when running as root).
  bool unprivileged = false;
  // Variables set (a non-empty value) or removed (an empty value) for the child.
  std::map<std::string, std::string> environment;
  // When not 0, the largest file in bytes that the child may write (POSIX:
  // writes past it fail with EFBIG); ignored on Windows.
  unsigned long long file_size_limit = 0;
};

struct ProcessOutput {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs program in folder with args, standard input empty, and gives its exit
// status and the bytes it wrote on standard output and standard error. args
// are UTF-8; on Windows the three-byte form of a surrogate (ED A0 80 and the
// like, not valid UTF-8) passes that lone surrogate, an argument that is not
// text. Several threads may run children side by side.
ProcessOutput run_captured(const Path& program, const std::vector<std::string>& args, const Path& folder,
                           const RunOptions& options = {});

// Whether run_captured can drop privileges here.
bool can_run_unprivileged();

// Holds a file open so that no one else can open it (Windows: no sharing).
// Where the system has no such lock it holds nothing and exclusive() is false.
class ExclusiveHold {
 public:
  explicit ExclusiveHold(const Path& path);
  ~ExclusiveHold();
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;
  bool exclusive() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A small file system of its own over an empty folder, to make writes fail
// as on a full disk (POSIX: a tmpfs, which needs root and the right to
// mount). Where none can be mounted, mounted() is false and why_not() says
// why. The folder is unmounted again when the object goes, so it must go
// before the folder is removed.
class SmallDisk {
 public:
  SmallDisk(const Path& folder, unsigned long long bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  // Writes a file at filler (on the disk) until the disk is full, then gives
  // back about room bytes (in whole pages) so that a later write gets that
  // far before it fails.
  void fill(const Path& filler, unsigned long long room = 0);

 private:
  Path folder_;
  bool mounted_ = false;
  std::string why_not_;
};

// Makes a folder unlistable for a child process while the object lives: on
// POSIX by taking away all its permissions, which holds for a child run
// unprivileged; on Windows by holding it open without sharing, which also
// holds under Wine, where root could otherwise list everything.
class UnlistableFolder {
 public:
  explicit UnlistableFolder(const Path& folder);
  ~UnlistableFolder();
  UnlistableFolder(const UnlistableFolder&) = delete;
  UnlistableFolder& operator=(const UnlistableFolder&) = delete;
  // Whether the folder could be made unlistable.
  bool unlistable() const { return unlistable_; }

 private:
  Path folder_;
  bool unlistable_ = false;
  std::unique_ptr<ExclusiveHold> hold_;
};

}  // namespace tessel::testing

namespace tessel::testing {

// Sets (or, with an empty value, removes) a variable of this process.
void set_environment(const std::string& name, const std::string& value);

}  // namespace tessel::testing
