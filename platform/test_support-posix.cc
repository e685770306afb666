/*
 * Runs test children with captured output and creates the conditions in which programs are
 * expected to fail: a full disk, a folder that cannot be listed, a changed environment. For a run,
 * the child sends its streams to files in a scratch folder, applies the options and execs; the
 * parent waits and reads the files back. The child can report its own trouble only by exit status,
 * 126 for failed preparation and 127 for a failed exec. The disk and folder helpers record in a
 * flag whether their setup worked and undo it when they go.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/test_support.h"

namespace tessel::testing {

// run_captured changes user and group ids in the child, which takes root.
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
    // The other user needs search permission on the scratch folder to reach the copy inside it.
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
    // Opened before the switch of user: afterwards the child could not create files in this
    // folder.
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
    // Both the ignored signal and the limit survive exec, so they hold for the program itself.
    if (options.file_size_limit != 0) {
      // Ignored, so that a write past the limit fails instead of ending the child.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.unprivileged) {
      // The user id goes last, because once it is given up the process may no longer change its
      // groups.
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    }
    std::vector<std::string> owned{program.native()};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : owned) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // No PATH search takes place, and a relative program path is resolved against folder, since
    // chdir has already happened.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProcessOutput result;
  // A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

struct ExclusiveHold::State {};
ExclusiveHold::ExclusiveHold(const Path&) {}
ExclusiveHold::~ExclusiveHold() = default;
bool ExclusiveHold::exclusive() const { return false; }

SmallDisk::SmallDisk(const Path& folder, unsigned long long bytes) : folder_(folder) {
  std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tessel-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
    return;
  }
  why_not_ = "cannot mount a small tmpfs at " + folder.native() + " (" + std::strerror(errno) +
             "); this test needs root with the right to mount";
}

SmallDisk::~SmallDisk() {
  // Detached, so that a file a child still holds open does not keep it.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

void SmallDisk::fill(const Path& filler, unsigned long long room) {
  // Without the mount, filler would lie on the real disk and fill that.
  if (!mounted_) return;
  int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + filler.native());
  // Whole pages first, then single bytes, until nothing more fits.
  static const std::string page(4096, 'f');
  unsigned long long size = 0;
  for (std::size_t piece : {page.size(), std::size_t{1}}) {
    for (;;) {
      ssize_t written = write(fd, page.data(), piece);
      if (written <= 0) break;
      size += static_cast<unsigned long long>(written);
    }
  }
  // errno still holds the reason of the write that ended the single-byte pass.
  if (errno != ENOSPC) {
    close(fd);
    throw std::runtime_error("filling " + filler.native() + " stopped before the disk was full");
  }
  // Rounding down what is kept frees at least room bytes. With size 1048576 and room 5000, 1043576
  // bytes round down to 254 pages, 1040384 bytes, so 8192 bytes come free. A room as large as the
  // file empties it.
  unsigned long long keep = room >= size ? 0 : (size - room) / page.size() * page.size();
  if (ftruncate(fd, static_cast<off_t>(keep)) != 0 || close(fd) != 0)
    throw std::runtime_error("cannot give back room in " + filler.native());
}

UnlistableFolder::UnlistableFolder(const Path& folder) : folder_(folder) {
  std::error_code error;
  std::filesystem::permissions(folder, std::filesystem::perms::none, error);
  unlistable_ = !error;
}
UnlistableFolder::~UnlistableFolder() {
  std::error_code error;
  // The owner gets full access whatever the mode was before, so that the folder can be cleaned up.
  // Errors are dropped because a destructor must not throw.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, error);
}

}  // namespace tessel::testing

namespace tessel::testing {

// Affects the whole process and children started later. No other thread may be using the
// environment meanwhile, since setenv and getenv are not synchronized.
void set_environment(const std::string& name, const std::string& value) {
  if (value.empty())
    unsetenv(name.c_str());
  else
    setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace tessel::testing
