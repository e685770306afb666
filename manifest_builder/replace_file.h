// Replacing a file's whole content so that it is never seen half-written:
// the new text goes to a temporary file first, which is then moved over the
// target in one step.
#pragma once

#include <string_view>

#include "platform/expected.h"
#include "platform/path.h"
#include "platform/io_error.h"

namespace tessel {

// The step at which a replacement failed.
enum class ReplaceStep { create, write, flush, move };

struct ReplaceFailure {
  ReplaceStep step;
  IoError error;
};

// Writes text whole to temporary (created, or emptied when left over from an
// earlier run; a link there is refused), forces it to disk and moves it over target. On any failure
// the temporary file is removed and target is as it was. temporary must lie
// on the same volume as target.
Expected<void, ReplaceFailure> replace_file(const Path& target, const Path& temporary, std::string_view text);

}  // namespace tessel
