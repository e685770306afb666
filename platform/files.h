// Files and folders: listings, kinds, identities, reading and writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/os_error.h"
#include "platform/path.h"

namespace tessel {

OsResult<Path> current_folder();
OsResult<Path> executable_path();

enum class EntryKind { file, folder, link, other };

// The kind of the entry at path, following links (follow_links) or not. A
// Windows reparse point of the name-surrogate kind (symbolic link, junction),
// or one whose tag cannot be read, is a link.
OsResult<EntryKind> entry_kind(const Path& path, bool follow_links);

// What makes a file or folder the same object whatever path reaches it: the
// volume serial number and file index on Windows, device and inode on POSIX.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
// Identity of the object at path, links followed.
OsResult<FileIdentity> file_identity(const Path& path);

struct ListedEntry {
  Path name;       // the entry's own name as the system stores it
  EntryKind kind;  // links not followed
};

// A folder's entries in the order the system lists them, "." and ".." left out.
class FolderListing {
 public:
  static OsResult<FolderListing> open(const Path& folder);
  FolderListing(FolderListing&&) noexcept;
  FolderListing& operator=(FolderListing&&) noexcept;
  ~FolderListing();
  // The next entry, std::nullopt at the end, or the error of a failed read.
  OsResult<std::optional<ListedEntry>> next();

  struct State;

 private:
  explicit FolderListing(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// An open file. Reads and writes go straight to the system.
class File {
 public:
  static OsResult<File> open_read(const Path& path);
  // Creates the file, or truncates it when it exists.
  static OsResult<File> create(const Path& path);
  // Creates the file only where nothing is at path, not even a link; anything
  // there is an error (AlreadyExists).
  static OsResult<File> create_new(const Path& path);
  // Opens an existing file for reading and writing, neither creating nor
  // truncating it. Others may still open it meanwhile.
  static OsResult<File> open_read_write(const Path& path);
  File(File&&) noexcept;
  File& operator=(File&&) noexcept;
  ~File();
  // Bytes read, 0 at the end of the file.
  OsResult<std::size_t> read(char* buffer, std::size_t size);
  // Bytes written; may be fewer than asked.
  OsResult<std::size_t> write(const char* data, std::size_t size);
  // Writes all of data, however many writes that takes. A write that takes
  // nothing would never end, so it fails with WriteZero.
  Expected<void, IoError> write_all(std::string_view data);
  // Forces what was written onto the disk.
  OsResult<void> sync();
  OsResult<void> close();

  struct State;

 private:
  explicit File(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Moves from over to, replacing an existing file at to (on Windows with
// write-through, so the move is on disk when it returns).
OsResult<void> rename_replace(const Path& from, const Path& to);
OsResult<void> remove_file(const Path& path);
// Creates one folder; an existing folder is an error (AlreadyExists).
OsResult<void> create_folder(const Path& path);
// Creates a folder and its missing parents; an existing folder is fine.
OsResult<void> create_folders(const Path& path);

}  // namespace tessel
