/*
 * Writes new content to a temporary file and renames it over the target. begin creates that file
 * and keeps it in a State together with both paths; write adds pieces, finish_writing flushes and
 * closes, and commit finishes if needed and then renames. The active flag says whether the
 * temporary file is still this object's to remove. A failing step after begin goes through fail,
 * which abandons the replacement before it reports.
 */
#include "platform/replace_file.h"

#include <optional>
#include <system_error>

#include "platform/files.h"

namespace tessel {

namespace {

// The file that replacing target replaces: the one a link at target leads to.
Path replaced_file(const Path& target) {
  auto kind = entry_kind(target, false);
  if (!kind || *kind != EntryKind::link) return target;
  std::error_code error;
  Path resolved = std::filesystem::weakly_canonical(target, error);
  return error ? target : resolved;
}

bool is_plain_file_at(const Path& path) {
  auto kind = entry_kind(path, false);
  return kind && *kind == EntryKind::file;
}

}  // namespace

// Held through a pointer, so a move hands over the whole replacement and leaves the source with
// null, which abandon accepts.
struct FileReplacement::State {
  Path target;
  Path temporary;
  std::optional<File> file;  // empty once writing is finished
  bool active = true;        // false once the replacement is over
  Flush flush = Flush::to_disk;
};

Path temporary_path_for(const Path& target) {
  Path file = replaced_file(target);
  Path name = file.filename();
  name += ".tessel-tmp";
  return file.parent_path() / name;
}

Expected<void, IoError> remove_leftover_temporary(const Path& target) {
  Path temporary = temporary_path_for(target);
  if (!is_plain_file_at(temporary)) return {};
  if (auto removed = remove_file(temporary); !removed) return Unexpected{IoError::from_os(removed.error())};
  return {};
}

FileReplacement::FileReplacement(std::unique_ptr<State> state) : state_(std::move(state)) {}
FileReplacement::FileReplacement(FileReplacement&&) noexcept = default;
FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
  if (this != &other) {
    // Overwriting state_ alone would leave the temporary file of the replacement held so far on
    // the disk.
    abandon();
    state_ = std::move(other.state_);
  }
  return *this;
}
FileReplacement::~FileReplacement() { abandon(); }

const Path& FileReplacement::temporary() const { return state_->temporary; }

Expected<FileReplacement, ReplaceFailure> FileReplacement::begin(const Path& target, Flush flush) {
  Path temporary = temporary_path_for(target);
  auto fail = [&](ReplaceStep step, OsError error) {
    return Unexpected{ReplaceFailure{step, IoError::from_os(error), temporary}};
  };
  // Created only where nothing is, so that nothing planted at the name (a
  // link, say) is written through.
  auto file = File::create_new(temporary);
  if (!file) {
    // With nothing at the name the cause lies elsewhere, such as a missing folder, so the step is
    // create and not leftover.
    if (!entry_kind(temporary, false)) return fail(ReplaceStep::create, file.error());
    if (!is_plain_file_at(temporary)) return fail(ReplaceStep::leftover, file.error());
    if (auto removed = remove_file(temporary); !removed) return fail(ReplaceStep::leftover, removed.error());
    file = File::create_new(temporary);
    if (!file) return fail(ReplaceStep::create, file.error());
  }
  return FileReplacement(
      std::make_unique<State>(State{replaced_file(target), temporary, std::move(*file), true, flush}));
}

// Does nothing on a moved-from object, after a commit or on a second call, so the destructor can
// call it in any state.
void FileReplacement::abandon() {
  if (!state_ || !state_->active) return;
  state_->active = false;
  // The File is destroyed before its path is removed, as Windows can refuse to delete a file that
  // is open.
  state_->file.reset();
  (void)remove_file(state_->temporary);
}

Unexpected<ReplaceFailure> FileReplacement::fail(ReplaceStep step, IoError error) {
  abandon();
  // The path can still be read here because abandon keeps the State and clears only its flag and
  // file.
  return Unexpected{ReplaceFailure{step, std::move(error), state_->temporary}};
}

Expected<void, ReplaceFailure> FileReplacement::write(std::string_view piece) {
  // No file while active is still true means that finish_writing has run. Such a late write ends
  // the replacement, so a commit after it fails too.
  if (!state_->active || !state_->file) return fail(ReplaceStep::write, IoError::of_kind(ErrorKind::invalid_input));
  if (auto written = state_->file->write_all(piece); !written) return fail(ReplaceStep::write, written.error());
  return {};
}

Expected<void, ReplaceFailure> FileReplacement::finish_writing() {
  if (!state_->active) return fail(ReplaceStep::flush, IoError::of_kind(ErrorKind::invalid_input));
  // A repeated call succeeds without doing anything, which lets commit call this whether or not
  // the caller did.
  if (!state_->file) return {};
  if (state_->flush == Flush::to_disk)
    if (auto synced = state_->file->sync(); !synced) return fail(ReplaceStep::flush, IoError::from_os(synced.error()));
  if (auto closed = state_->file->close(); !closed) return fail(ReplaceStep::close, IoError::from_os(closed.error()));
  state_->file.reset();
  return {};
}

Expected<void, ReplaceFailure> FileReplacement::commit() {
  if (auto finished = finish_writing(); !finished) return finished;
  if (auto moved = rename_replace(state_->temporary, state_->target); !moved)
    return fail(ReplaceStep::move, IoError::from_os(moved.error()));
  // The temporary file is gone from its name now. Without this the destructor would remove
  // whatever lies there by then.
  state_->active = false;
  return {};
}

Expected<void, ReplaceFailure> replace_file(const Path& target, std::string_view text) {
  auto replacement = FileReplacement::begin(target);
  if (!replacement) return Unexpected{std::move(replacement).error()};
  if (auto written = replacement->write(text); !written) return written;
  return replacement->commit();
}

}  // namespace tessel
