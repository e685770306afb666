// What files.h offers that is the same on every system.
#include "platform/files.h"

namespace tessel {

Expected<void, IoError> File::write_all(std::string_view data) {
  while (!data.empty()) {
    auto put = write(data.data(), data.size());
    if (!put) return Unexpected{IoError::from_os(put.error())};
    if (*put == 0) return Unexpected{IoError::with_text(ErrorKind::write_zero, "failed to write whole buffer")};
    data.remove_prefix(*put);
  }
  return {};
}

}  // namespace tessel
