/*
 * Implements paths, entry kinds, folder listings, file handles and folder creation directly on
 * POSIX calls, handing failures back as OsResult errors instead of throwing them. FolderListing
 * and File each own a heap State that holds the system handle; their static open functions build
 * it, the other methods work through it, and the destructor closes whatever is still held. A
 * moved-from object has no State, so only its destruction or a new assignment makes sense. Entry
 * kinds come from the mode bits, or from the directory record when that already names the type.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace tessel {

OsResult<Path> current_folder() {
  std::vector<char> buffer(PATH_MAX);
  // ERANGE means the path did not fit, so the buffer doubles and the call is repeated; other
  // errors end the loop.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return Unexpected{last_os_error()};
    buffer.resize(buffer.size() * 2);
  }
  return Path(buffer.data());
}

OsResult<Path> executable_path() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return Unexpected{last_os_error()};
    // readlink adds no terminator and cuts a long target without an error. A result that fills the
    // buffer may therefore be cut, so only a shorter one is accepted: with 4096 bytes, 4095 is
    // taken and 4096 leads to a retry with 8192.
    if (static_cast<std::size_t>(length) < buffer.size()) return Path(std::string(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

static EntryKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::file;
  if (S_ISDIR(mode)) return EntryKind::folder;
  if (S_ISLNK(mode)) return EntryKind::link;
  return EntryKind::other;
}

OsResult<EntryKind> entry_kind(const Path& path, bool follow_links) {
  struct stat info {};
  // For a link whose target is gone, stat fails while lstat still reports the link itself.
  int result = follow_links ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  if (result != 0) return Unexpected{last_os_error()};
  return kind_of_mode(info.st_mode);
}

// Uses stat, so a link and its target give the same identity. The inode alone would not do, since
// inode numbers repeat across devices.
OsResult<FileIdentity> file_identity(const Path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Unexpected{last_os_error()};
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

struct FolderListing::State {
  DIR* dir = nullptr;
  Path folder;
};

FolderListing::FolderListing(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderListing::FolderListing(FolderListing&&) noexcept = default;
FolderListing& FolderListing::operator=(FolderListing&&) noexcept = default;
FolderListing::~FolderListing() {
  // state_ is null after a move, so a moved-from listing closes nothing.
  if (state_ && state_->dir) closedir(state_->dir);
}

OsResult<FolderListing> FolderListing::open(const Path& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return Unexpected{last_os_error()};
  return FolderListing(std::make_unique<State>(State{dir, folder}));
}

OsResult<std::optional<ListedEntry>> FolderListing::next() {
  for (;;) {
    // readdir returns null both at the end and on failure, and leaves errno alone at the end.
    // Without this reset an old errno would turn a normal end into an error.
    errno = 0;
    dirent* entry = readdir(state_->dir);
    if (entry == nullptr) {
      if (errno != 0) return Unexpected{last_os_error()};
      return std::optional<ListedEntry>();
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::other;
    switch (entry->d_type) {
      case DT_REG:
        kind = EntryKind::file;
        break;
      case DT_DIR:
        kind = EntryKind::folder;
        break;
      case DT_LNK:
        kind = EntryKind::link;
        break;
      // Some file systems do not fill in d_type, so the mode is looked up instead. The lookup is
      // relative to the open directory and does not follow links, which keeps the answer in line
      // with DT_LNK above.
      case DT_UNKNOWN: {
        struct stat info {};
        if (fstatat(dirfd(state_->dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
          return Unexpected{last_os_error()};
        kind = kind_of_mode(info.st_mode);
        break;
      }
      default:
        break;
    }
    return std::optional<ListedEntry>(ListedEntry{Path(name), kind});
  }
}

struct File::State {
  int fd = -1;
};

File::File(std::unique_ptr<State> state) : state_(std::move(state)) {}
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;
File::~File() {
  if (state_ && state_->fd >= 0) ::close(state_->fd);
}

OsResult<File> File::open_read(const Path& path) {
  // O_CLOEXEC keeps the descriptor from passing to programs started later with exec.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Unexpected{last_os_error()};
  return File(std::make_unique<State>(State{fd}));
}

OsResult<File> File::create(const Path& path) {
  // The mode 0666 is narrowed by the process umask: with 022 a new file gets 0644.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Unexpected{last_os_error()};
  return File(std::make_unique<State>(State{fd}));
}

OsResult<File> File::create_new(const Path& path) {
  // O_EXCL with O_CREAT makes the check and the creation one step, so two processes cannot both
  // create the file.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Unexpected{last_os_error()};
  return File(std::make_unique<State>(State{fd}));
}

OsResult<File> File::open_read_write(const Path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Unexpected{last_os_error()};
  return File(std::make_unique<State>(State{fd}));
}

OsResult<std::size_t> File::read(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(state_->fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A signal that arrives before any byte was moved gives EINTR; the call is simply repeated and
    // the caller never sees it.
    if (errno != EINTR) return Unexpected{last_os_error()};
  }
}

OsResult<std::size_t> File::write(const char* data, std::size_t size) {
  for (;;) {
    ssize_t put = ::write(state_->fd, data, size);
    if (put >= 0) return static_cast<std::size_t>(put);
    if (errno != EINTR) return Unexpected{last_os_error()};
  }
}

OsResult<void> File::sync() {
  if (fsync(state_->fd) != 0) return Unexpected{last_os_error()};
  return {};
}

OsResult<void> File::close() {
  int fd = state_->fd;
  // Cleared before closing, whether or not that succeeds, so the destructor cannot close the same
  // number again after the system has given it to another file.
  state_->fd = -1;
  if (::close(fd) != 0) return Unexpected{last_os_error()};
  return {};
}

OsResult<void> rename_replace(const Path& from, const Path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return Unexpected{last_os_error()};
  return {};
}

OsResult<void> remove_file(const Path& path) {
  // unlink removes a link itself, not what it points to.
  if (unlink(path.c_str()) != 0) return Unexpected{last_os_error()};
  return {};
}

OsResult<void> create_folder(const Path& path) {
  if (mkdir(path.c_str(), 0777) != 0) return Unexpected{last_os_error()};
  return {};
}

OsResult<void> create_folders(const Path& path) {
  if (path.empty()) return {};
  struct stat info {};
  // stat follows links, so a link to a folder counts as an existing folder.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  // Recursion makes the parents first: for a/b/c it reaches a, which has no parent, and creates a,
  // a/b and a/b/c on the way back. The comparison stops at the root, which is its own parent.
  if (path.has_parent_path() && path.parent_path() != path) {
    auto parent = create_folders(path.parent_path());
    if (!parent) return parent;
  }
  if (mkdir(path.c_str(), 0777) == 0) return {};
  // Saved at once, because the stat below can change errno.
  OsError error = last_os_error();
  // Something made at that name meanwhile is fine only when it is a folder;
  // a file in the way is an error.
  if (error.code == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return Unexpected{error};
}

}  // namespace tessel
