// The digest of one file's bytes.
#pragma once

#include "platform/os_error.h"
#include "platform/path.h"
#include "tree/blake2b.h"

namespace tessel {

// Size of the one buffer through which a file is streamed.
inline constexpr std::size_t digest_buffer_size = 4096;

// Reads the file through one buffer of digest_buffer_size bytes and gives its
// BLAKE2b-512 digest, or the error of the failed open or
// read. The file is never held whole. digest_text_of gives its text.
OsResult<Blake2b512::Digest> digest_file(const Path& path);

}  // namespace tessel
