// Child processes and the program's own start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/path.h"

namespace tessel {

// The program's arguments as UTF-8, the program's own name first. An
// argument that is not text stays invalid UTF-8: its own bytes on POSIX, an
// unpaired surrogate in its three-byte form on Windows.
std::vector<std::string> program_arguments(int argc, char** argv);

// Looks a program up along the search path (PATH) only: never in the current
// folder or the calling program's own folder. On Windows a name without an
// extension is tried with ".exe".
std::optional<Path> find_on_search_path(const std::string& name);

// Runs program with args (UTF-8, not including the program itself), with the
// caller's standard streams, and waits for it. Gives its exit status.
OsResult<int> run_process(const Path& program, const std::vector<std::string>& args);

}  // namespace tessel
