// One file to digest on a worker of the hashing queue.
#pragma once

#include <optional>

#include "platform/path.h"
#include "tree/blake2b.h"

namespace tessel {

// The digest of the file at path, or nothing when it cannot be opened
// or read: the failure is then reported here, on the worker, at once; the
// main thread learns of it only when it reaches this job in key order.
std::optional<Blake2b512::Digest> run_hashing_job(const Path& path);

}  // namespace tessel
