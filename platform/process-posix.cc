/*
 * Finds programs on the search path and runs child processes. run_process does no search of its
 * own, so a bare name has to go through find_on_search_path first.
 */
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process.h"

extern char** environ;

namespace tessel {

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::optional<Path> find_on_search_path(const std::string& name) {
  const char* search = std::getenv("PATH");
  if (search == nullptr || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  std::string_view rest = search;
  while (true) {
    auto colon = rest.find(':');
    // Without a further colon this takes the whole remainder, so the last entry is still tried
    // before the loop ends.
    std::string_view folder = rest.substr(0, colon);
    // An empty or relative entry would mean the current folder: skip it.
    if (!folder.empty() && folder.front() == '/') {
      Path candidate = Path(std::string(folder)) / name;
      struct stat info {};
      // stat follows links, so a link to an executable file counts; a folder does not, though it
      // can carry the execute bit.
      if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

OsResult<int> run_process(const Path& program, const std::vector<std::string>& args) {
  std::vector<std::string> owned;
  owned.push_back(program.native());
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into owned, which must not grow from here on, or its strings could move.
  for (auto& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int started = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (started != 0) return Unexpected{OsError{started}};
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Unexpected{last_os_error()};
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by signal 9 gives 137, as shells report it.
  return 128 + WTERMSIG(status);
}

}  // namespace tessel
