// One file to digest on a worker of the hashing pool.
#pragma once

#include <future>
#include <optional>

#include "platform/path.h"
#include "tree/tree_types.h"
#include "tree/worker_pool.h"

namespace tessel {

// The outcome of a job: its digest text, or nothing when the job failed and
// its worker has already written the failure report.
using PendingDigest = std::future<std::optional<DigestText>>;

// Submits the digest of the file at path to the pool and gives the channel
// through which its outcome comes back.
PendingDigest submit_hashing_job(WorkerPool& pool, Path path);

}  // namespace tessel
