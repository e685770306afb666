// Replacing a file so that no one ever sees it half-written: the new content
// goes to a temporary file beside the target, which is then moved over the
// target in one step. Until that move the target is as it was, whatever
// fails.
//
// The temporary file's name is the target's file name with ".tessel-tmp"
// appended ("tessel.ver" gives "tessel.ver.tessel-tmp"), in the folder where
// the target lies: a suffix of this program's own, since a plain file found
// there is replaced, and a user's "x.tmp" beside a package's "x" must stay. When the target is a link, the file that the link leads to is the one
// replaced, so the link stays, and the temporary file lies beside that file.
// Either way the temporary file is on the target's volume, as the final move
// needs. A plain file at the temporary name is taken for one left by a run
// that ended before its move, and is replaced; anything else there (a folder,
// a link) is left alone and the replacement fails at ReplaceStep::leftover.
#pragma once

#include <memory>
#include <string_view>

#include "platform/expected.h"
#include "platform/io_error.h"
#include "platform/path.h"

namespace tessel {

// The step at which a replacement failed.
enum class ReplaceStep {
  leftover,  // the temporary name is taken and cannot be cleared
  create,    // the temporary file cannot be created
  write,     // a piece cannot be written whole
  flush,     // what was written cannot be forced onto the disk
  close,     // the temporary file cannot be closed
  move,      // the temporary file cannot be moved over the target
};

struct ReplaceFailure {
  ReplaceStep step;
  IoError error;
  Path temporary;  // the temporary file's path, to name what is in the way
};

// Where the new content of target is written before it replaces target.
Path temporary_path_for(const Path& target);

// Removes a plain file left at target's temporary name, so that a folder can
// be read before its files are replaced without meeting one. Nothing there,
// or something other than a plain file, is left as it is.
Expected<void, IoError> remove_leftover_temporary(const Path& target);

// Whether finishing the writing forces the new content onto the disk. Without
// it a failure of the program still never leaves the target half-written,
// since the move comes after the last write; only a crash of the whole
// system soon after the move may leave the target stale or empty.
enum class Flush { to_disk, none };

// One replacement under way: the temporary file is open for writing. It is
// removed again unless commit() succeeds, and after any failure, which ends
// the replacement; later calls then fail at the step they would take, with
// InvalidInput.
class FileReplacement {
 public:
  // Creates the temporary file for target.
  static Expected<FileReplacement, ReplaceFailure> begin(const Path& target, Flush flush = Flush::to_disk);
  FileReplacement(FileReplacement&&) noexcept;
  FileReplacement& operator=(FileReplacement&&) noexcept;
  ~FileReplacement();  // abandon()

  // Writes all of piece to the temporary file.
  Expected<void, ReplaceFailure> write(std::string_view piece);
  // Forces the temporary file onto the disk (unless begun with Flush::none)
  // and closes it, so that whatever
  // must happen just before the move can wait until the content is safe.
  // No more writes are taken after it.
  Expected<void, ReplaceFailure> finish_writing();
  // Finishes writing where that is not done yet, then moves the temporary
  // file over the target.
  Expected<void, ReplaceFailure> commit();
  // Closes and removes the temporary file; the target stays as it was.
  void abandon();

  const Path& temporary() const;

  struct State;

 private:
  explicit FileReplacement(std::unique_ptr<State> state);
  Unexpected<ReplaceFailure> fail(ReplaceStep step, IoError error);
  std::unique_ptr<State> state_;
};

// Replaces target's whole content with text.
Expected<void, ReplaceFailure> replace_file(const Path& target, std::string_view text);

}  // namespace tessel
