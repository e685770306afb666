/*
 * Implements the same paths, kinds, listings, file handles and folder creation on the
 * wide-character Win32 calls. FolderListing and File each own a State with a HANDLE, where
 * INVALID_HANDLE_VALUE means there is nothing to close. A search handle arrives together with its
 * first entry, so the listing keeps that entry pending until next() hands it out. Queries that
 * need the real object open a handle that follows links, while link detection reads the reparse
 * tag from find data. Error codes are read before any cleanup call that could replace them.
 */
#include <windows.h>

#include <vector>

#include "platform/files.h"
#include "platform/win32_text.h"

namespace tessel {

OsResult<Path> current_folder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return Unexpected{last_os_error()};
    // On success the length leaves out the terminator, so it is below the buffer size. When the
    // buffer is too small the call returns the size it needs, and the loop tries again with that;
    // it loops rather than retrying once because the current folder can change in between.
    if (length < buffer.size()) return Path(std::wstring(buffer.data(), length));
    buffer.resize(length + 1);
  }
}

OsResult<Path> executable_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return Unexpected{last_os_error()};
    // Unlike GetCurrentDirectoryW, this call does not report the size it needs: it cuts the path
    // and returns the buffer size. With 260 characters, 259 is a whole path and 260 means doubling
    // to 520.
    if (length < buffer.size()) return Path(std::wstring(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

// A reparse point counts as a link when its tag is of the name-surrogate kind
// (symbolic links, junctions). Wine shows a host-side link to a folder as a
// reparse point with tag 0, so an unreadable tag counts as a link too.
static EntryKind kind_of_find_data(const WIN32_FIND_DATAW& data) {
  // Tested before the directory attribute, because a junction carries both and would otherwise be
  // reported as a folder. dwReserved0 holds a tag only when this attribute is set. Reparse points
  // of other kinds fall through and are classed by their remaining attributes.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    DWORD tag = data.dwReserved0;
    if (tag == 0 || IsReparseTagNameSurrogate(tag)) return EntryKind::link;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::folder;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::other;
  return EntryKind::file;
}

// Opens path with no read or write access, just enough to query it, and shares everything so that
// other users of the file are not shut out. FILE_FLAG_BACKUP_SEMANTICS is required to open a
// folder. As FILE_FLAG_OPEN_REPARSE_POINT is absent, links are followed. The caller closes the
// handle.
static HANDLE open_for_query(const Path& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

OsResult<EntryKind> entry_kind(const Path& path, bool follow_links) {
  // These attributes describe the entry itself, even when it is a link, so a reparse point needs
  // one of the two further lookups below. Anything else is classed straight from them.
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Unexpected{last_os_error()};
  if (!follow_links && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    // The entry is known to be a reparse point but its tag cannot be had, so it counts as a link,
    // as an unreadable tag does in kind_of_find_data.
    if (find == INVALID_HANDLE_VALUE) return EntryKind::link;
    FindClose(find);
    return kind_of_find_data(data);
  }
  if (follow_links && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // Opening goes through to the target, so a link whose target is gone fails here.
    HANDLE handle = open_for_query(path);
    if (handle == INVALID_HANDLE_VALUE) return Unexpected{last_os_error()};
    BY_HANDLE_FILE_INFORMATION info{};
    BOOL ok = GetFileInformationByHandle(handle, &info);
    // Read before CloseHandle, which may set its own last error. The value matters only when ok is
    // false.
    OsError error = last_os_error();
    CloseHandle(handle);
    if (!ok) return Unexpected{error};
    attributes = info.dwFileAttributes;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::other;
  return EntryKind::file;
}

OsResult<FileIdentity> file_identity(const Path& path) {
  HANDLE handle = open_for_query(path);
  if (handle == INVALID_HANDLE_VALUE) return Unexpected{last_os_error()};
  BY_HANDLE_FILE_INFORMATION info{};
  BOOL ok = GetFileInformationByHandle(handle, &info);
  OsError error = last_os_error();
  CloseHandle(handle);
  if (!ok) return Unexpected{error};
  // The 64-bit index is joined from two halves: high 1 and low 2 give 0x100000002. The cast comes
  // first because shifting a 32-bit value by 32 is undefined.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

struct FolderListing::State {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW pending{};
  // True while pending holds an entry that next() has not yet taken.
  bool has_pending = false;
};

FolderListing::FolderListing(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderListing::FolderListing(FolderListing&&) noexcept = default;
FolderListing& FolderListing::operator=(FolderListing&&) noexcept = default;
FolderListing::~FolderListing() {
  if (state_ && state_->find != INVALID_HANDLE_VALUE) FindClose(state_->find);
}

OsResult<FolderListing> FolderListing::open(const Path& folder) {
  auto state = std::make_unique<State>();
  Path pattern = folder / L"*";
  state->find = FindFirstFileW(pattern.c_str(), &state->pending);
  if (state->find == INVALID_HANDLE_VALUE) {
    // Saved before GetFileAttributesW, which can replace the last error.
    OsError error = last_os_error();
    // An empty drive root has no "." or ".." entries, so the search finds
    // nothing at all; that is an empty listing, not a failure.
    DWORD attributes = GetFileAttributesW(folder.c_str());
    // In the state returned here find is still invalid and nothing is pending, so next() reports
    // the end at once and the destructor closes nothing.
    if (error.code == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return FolderListing(std::move(state));
    return Unexpected{error};
  }
  // FindFirstFileW has already filled in the first entry. Without this flag next() would fetch the
  // second one and lose the first.
  state->has_pending = true;
  return FolderListing(std::move(state));
}

OsResult<std::optional<ListedEntry>> FolderListing::next() {
  if (state_->find == INVALID_HANDLE_VALUE) return std::optional<ListedEntry>();
  for (;;) {
    if (!state_->has_pending) {
      if (!FindNextFileW(state_->find, &state_->pending)) {
        DWORD error = GetLastError();
        if (error == ERROR_NO_MORE_FILES) return std::optional<ListedEntry>();
        return Unexpected{OsError{static_cast<int>(error)}};
      }
    }
    // Marked as taken before the dot check, so that continue fetches a new entry instead of
    // meeting the same one forever.
    state_->has_pending = false;
    std::wstring name = state_->pending.cFileName;
    if (name == L"." || name == L"..") continue;
    // The kind comes from the find data already in hand, with no further system call for the
    // entry.
    return std::optional<ListedEntry>(ListedEntry{Path(name), kind_of_find_data(state_->pending)});
  }
}

struct File::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

File::File(std::unique_ptr<State> state) : state_(std::move(state)) {}
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;
File::~File() {
  if (state_ && state_->handle != INVALID_HANDLE_VALUE) CloseHandle(state_->handle);
}

OsResult<File> File::open_read(const Path& path) {
  // Sharing for read, write and delete lets others open, rename or delete the file while this
  // handle is open.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Unexpected{last_os_error()};
  return File(std::make_unique<State>(State{handle}));
}

OsResult<File> File::create(const Path& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Unexpected{last_os_error()};
  return File(std::make_unique<State>(State{handle}));
}

OsResult<File> File::create_new(const Path& path) {
  // CREATE_NEW fails when the name is taken, checking and creating in one step.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Unexpected{last_os_error()};
  return File(std::make_unique<State>(State{handle}));
}

OsResult<File> File::open_read_write(const Path& path) {
  HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Unexpected{last_os_error()};
  return File(std::make_unique<State>(State{handle}));
}

OsResult<std::size_t> File::read(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(state_->handle, buffer, static_cast<DWORD>(size), &got, nullptr)) {
    DWORD error = GetLastError();
    // On a pipe this means the writing end was closed, so it is reported as the end of the data,
    // like the 0 a file gives at its end.
    if (error == ERROR_BROKEN_PIPE) return std::size_t{0};
    return Unexpected{OsError{static_cast<int>(error)}};
  }
  return static_cast<std::size_t>(got);
}

OsResult<std::size_t> File::write(const char* data, std::size_t size) {
  DWORD put = 0;
  if (!WriteFile(state_->handle, data, static_cast<DWORD>(size), &put, nullptr)) return Unexpected{last_os_error()};
  return static_cast<std::size_t>(put);
}

OsResult<void> File::sync() {
  // FlushFileBuffers needs a handle with write access, so this fails on a file from open_read.
  if (!FlushFileBuffers(state_->handle)) return Unexpected{last_os_error()};
  return {};
}

OsResult<void> File::close() {
  HANDLE handle = state_->handle;
  // Cleared first, so the destructor does not close the handle a second time even when CloseHandle
  // reports an error.
  state_->handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle)) return Unexpected{last_os_error()};
  return {};
}

OsResult<void> rename_replace(const Path& from, const Path& to) {
  // MOVEFILE_COPY_ALLOWED is not given, so a move to another volume fails instead of turning into
  // a copy and a delete.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Unexpected{last_os_error()};
  return {};
}

OsResult<void> remove_file(const Path& path) {
  if (!DeleteFileW(path.c_str())) return Unexpected{last_os_error()};
  return {};
}

OsResult<void> create_folder(const Path& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) return Unexpected{last_os_error()};
  return {};
}

OsResult<void> create_folders(const Path& path) {
  if (path.empty()) return {};
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  if (path.has_relative_path() && path.parent_path() != path) {
    auto parent = create_folders(path.parent_path());
    if (!parent) return parent;
  }
  if (CreateDirectoryW(path.c_str(), nullptr)) return {};
  // Kept from the failed creation, since the attribute query below may overwrite it.
  OsError error = last_os_error();
  // Something made at that name meanwhile is fine only when it is a folder;
  // a file in the way is an error.
  attributes = GetFileAttributesW(path.c_str());
  if (error.code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return {};
  return Unexpected{error};
}

}  // namespace tessel
