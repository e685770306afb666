#include "tree/digest_file.h"

#include "platform/files.h"
#include "tree/blake2b.h"

namespace tessel {

OsResult<Blake2b512::Digest> digest_file(const Path& path) {
  auto file = File::open_read(path);
  if (!file) return Unexpected{file.error()};
  Blake2b512 state;
  char buffer[digest_buffer_size];
  for (;;) {
    // A read may give fewer bytes than the buffer holds; 0 is the end.
    auto got = file->read(buffer, sizeof buffer);
    if (!got) return Unexpected{got.error()};
    if (*got == 0) break;
    state.update(buffer, *got);
  }
  return state.finish();
}

}  // namespace tessel
