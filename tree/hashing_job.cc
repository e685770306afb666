/*
 * Digests one file and turns a raised FailureRaised into an empty result for the caller.
 */
#include "tree/hashing_job.h"

#include "report/failure.h"
#include "tree/digest_file.h"

namespace tessel {

std::optional<Blake2b512::Digest> run_hashing_job(const Path& path) {
  try {
    return check(digest_file(path));
  } catch (const FailureRaised&) {
    return std::nullopt;
  }
}

}  // namespace tessel
