#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "platform/test_support.h"

namespace tessel::testing {

bool can_run_unprivileged() { return geteuid() == 0; }

ProcessOutput run_captured(const Path& given_program, const std::vector<std::string>& args, const Path& folder,
                           const RunOptions& options) {
  ScratchFolder capture;
  Path out_path = capture / "out";
  Path err_path = capture / "err";
  // The build tree may lie where an unprivileged user cannot reach (below
  // /root, say), so such a child runs a copy from the temporary folder.
  Path program = given_program;
  if (options.unprivileged) {
    namespace fs = std::filesystem;
    fs::permissions(capture.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    program = capture.path() / given_program.filename();
    fs::copy_file(given_program, program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : options.environment) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (options.file_size_limit != 0) {
      // Ignored, so that a write past the limit fails instead of ending the child.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.unprivileged) {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    }
    std::vector<std::string> owned{program.native()};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : owned) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProcessOutput result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

struct ExclusiveHold::State {};
ExclusiveHold::ExclusiveHold(const Path&) {}
ExclusiveHold::~ExclusiveHold() = default;
bool ExclusiveHold::exclusive() const { return false; }

}  // namespace tessel::testing

namespace tessel::testing {

void set_environment(const std::string& name, const std::string& value) {
  if (value.empty())
    unsetenv(name.c_str());
  else
    setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace tessel::testing
