// The hashing jobs of one tree hashing: a fixed number of worker threads take
// them from one shared queue in submission order, one job at a time each, and
// leave each outcome in the job's own slot, where the main thread takes it in
// whatever order it needs (key order). Slots are kept in blocks, and a block
// goes as soon as every outcome in it has been taken, so that a large tree's
// slots do not all stay until the end.
//
// Neither side makes a system call per file: an idle worker is woken once a
// few jobs have queued up (or once the main thread starts taking outcomes),
// and the main thread looks at the outcome it needs for a short while before
// it sleeps, so that a worker wakes it only for a slow file. A slot's outcome
// is its own: no channel, lock or allocation per job beyond the slot.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/path.h"
#include "tree/blake2b.h"

namespace tessel {

// Digests one file: its digest, or nothing when it failed (and has reported
// its failure itself). It runs on a worker thread and must not let an
// exception escape.
using HashingJob = std::function<std::optional<Blake2b512::Digest>(const Path&)>;

class HashingQueue {
 public:
  using JobId = std::size_t;

  // Starts the threads at once. They carry no thread name.
  HashingQueue(int threads, HashingJob job);
  // Drops the jobs not yet started and lets the threads end once idle,
  // without waiting for a job that is still running.
  ~HashingQueue();
  HashingQueue(const HashingQueue&) = delete;
  HashingQueue& operator=(const HashingQueue&) = delete;

  // Queues the job for the file at path; ids count from 0 in submission order.
  // With many jobs queued and none yet taken by a worker, it first waits
  // until the workers have taken half of them.
  JobId submit(Path path);
  // Waits for the job's outcome and hands it over; each job's once. Queued
  // jobs that no worker has taken yet start now.
  std::optional<Blake2b512::Digest> take(JobId id);

  struct State;

 private:
  void hand_out_all();

  std::shared_ptr<State> state_;
  bool handing_out_all_ = false;  // the main thread's own note
};

}  // namespace tessel
