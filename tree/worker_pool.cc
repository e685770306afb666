#include "tree/worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace tessel {

// Shared by the pool and its threads, so that a thread still busy with a job
// when the pool goes can finish it and end on its own.
struct WorkerPool::Queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> jobs;
  bool closing = false;
};

static void work(const std::shared_ptr<WorkerPool::Queue>& queue) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(queue->mutex);
      queue->changed.wait(lock, [&] { return queue->closing || !queue->jobs.empty(); });
      if (queue->closing) return;
      job = std::move(queue->jobs.front());
      queue->jobs.pop_front();
    }
    job();
  }
}

WorkerPool::WorkerPool(int threads) : queue_(std::make_shared<Queue>()) {
  for (int i = 0; i < threads; ++i) std::thread(work, queue_).detach();
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closing = true;
    queue_->jobs.clear();
  }
  queue_->changed.notify_all();
}

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->jobs.push_back(std::move(job));
  }
  queue_->changed.notify_one();
}

}  // namespace tessel
