#include "tree/hashing_job.h"

#include <memory>
#include <utility>

#include "report/failure.h"
#include "tree/digest_file.h"

namespace tessel {

PendingDigest submit_hashing_job(WorkerPool& pool, Path path) {
  auto outcome = std::make_shared<std::promise<std::optional<DigestText>>>();
  PendingDigest pending = outcome->get_future();
  pool.submit([outcome, path = std::move(path)] {
    try {
      // A failure is reported here, on the worker, at once; the main thread
      // learns of it only when it reaches this job in key order.
      outcome->set_value(check(digest_file(path)));
    } catch (const FailureRaised&) {
      outcome->set_value(std::nullopt);
    }
  });
  return pending;
}

}  // namespace tessel
