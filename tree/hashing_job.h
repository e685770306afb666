// One file to digest on a worker of the hashing queue.
#pragma once

#include <optional>

#include "platform/path.h"
#include "tree/tree_types.h"

namespace tessel {

// The digest text of the file at path, or nothing when it cannot be opened
// or read: the failure is then reported here, on the worker, at once; the
// main thread learns of it only when it reaches this job in key order.
std::optional<DigestText> run_hashing_job(const Path& path);

}  // namespace tessel
