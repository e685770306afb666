#include "manifest_builder/replace_file.h"

#include "platform/files.h"

namespace tessel {

namespace {

// Every byte of text, however many writes that takes. A write that takes
// nothing would never end, so it counts as failed.
Expected<void, IoError> write_whole(File& file, std::string_view text) {
  while (!text.empty()) {
    auto written = file.write(text.data(), text.size());
    if (!written) return Unexpected{IoError::from_os(written.error())};
    if (*written == 0) return Unexpected{IoError::with_text(ErrorKind::write_zero, "failed to write whole buffer")};
    text.remove_prefix(*written);
  }
  return {};
}

Unexpected<ReplaceFailure> failed(ReplaceStep step, IoError error, const Path& temporary) {
  (void)remove_file(temporary);
  return Unexpected{ReplaceFailure{step, std::move(error)}};
}

}  // namespace

Expected<void, ReplaceFailure> replace_file(const Path& target, const Path& temporary, std::string_view text) {
  // A link planted at the temporary name would have the text written
  // wherever it points.
  if (auto kind = entry_kind(temporary, false); kind && *kind == EntryKind::link)
    return Unexpected{ReplaceFailure{ReplaceStep::create, IoError::of_kind(ErrorKind::already_exists)}};
  auto file = File::create(temporary);
  if (!file) return Unexpected{ReplaceFailure{ReplaceStep::create, IoError::from_os(file.error())}};
  if (auto written = write_whole(*file, text); !written) return failed(ReplaceStep::write, written.error(), temporary);
  if (auto synced = file->sync(); !synced)
    return failed(ReplaceStep::flush, IoError::from_os(synced.error()), temporary);
  if (auto closed = file->close(); !closed)
    return failed(ReplaceStep::write, IoError::from_os(closed.error()), temporary);
  if (auto moved = rename_replace(temporary, target); !moved)
    return failed(ReplaceStep::move, IoError::from_os(moved.error()), temporary);
  return {};
}

}  // namespace tessel
