// A fixed number of worker threads taking jobs from one shared queue in
// submission order, one job at a time each.
#pragma once

#include <functional>
#include <memory>

namespace tessel {

class WorkerPool {
 public:
  // Starts the threads at once. They carry no thread name.
  explicit WorkerPool(int threads);
  // Drops the jobs not yet started and lets the threads end once idle,
  // without waiting for a job that is still running.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a job; it runs on whichever thread is free first. A job must not
  // let an exception escape.
  void submit(std::function<void()> job);

  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;
};

}  // namespace tessel
