/*
 * Runs a host program as a forked child with its standard streams on /dev/null. The constructor
 * keeps just the process id, which the destructor needs to reap the child. Host paths are used as
 * they are, made absolute on the way back.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/test_host.h"

namespace tessel::testing {

Path host_path(std::string_view host_absolute_path) { return Path(std::string(host_absolute_path)); }
std::string host_path_of(const Path& path) { return std::filesystem::absolute(path).native(); }

struct BackgroundProcess::State {
  pid_t pid = -1;
};

BackgroundProcess::BackgroundProcess(std::string_view host_program, const std::vector<std::string>& args)
    : state_(std::make_unique<State>()) {
  std::vector<std::string> owned{std::string(host_program)};
  owned.insert(owned.end(), args.begin(), args.end());
  // execv needs mutable pointers; these point into owned, which must not change after this.
  std::vector<char*> argv;
  for (auto& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  state_->pid = pid;
}

BackgroundProcess::~BackgroundProcess() {
  // 100 polls of 50 ms give the five seconds.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(state_->pid, nullptr, WNOHANG) == state_->pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(state_->pid, SIGKILL);
  // Reaps the killed child so that no zombie stays.
  waitpid(state_->pid, nullptr, 0);
}

void trust_root_certificate(const Path&) {}

}  // namespace tessel::testing
