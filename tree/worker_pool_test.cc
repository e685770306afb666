/*
 * Exercises WorkerPool through jobs that report back by promises and shared state. The tests cover
 * two jobs running at once, the threads that a pool of two uses, and what its destructor does with
 * running and waiting jobs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tree/worker_pool.h"

namespace tessel {
namespace {

using namespace std::chrono_literals;

// Two jobs that each wait for the other can only both finish when two
// threads run them at once.
TEST(WorkerPool, TwoThreadsRunJobsAtTheSameTime) {
  WorkerPool pool(2);
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  std::promise<bool> first, second;
  auto meet = [&](std::promise<bool>& done) {
    return [&] {
      // wait_for gives up the mutex while it waits, so the second job can enter, raise arrived to
      // 2 and wake the first. With a single thread the first job would deliver false after 10
      // seconds instead of hanging the test.
      std::unique_lock lock(mutex);
      ++arrived;
      changed.notify_all();
      done.set_value(changed.wait_for(lock, 10s, [&] { return arrived == 2; }));
    };
  };
  pool.submit(meet(first));
  pool.submit(meet(second));
  EXPECT_TRUE(first.get_future().get());
  EXPECT_TRUE(second.get_future().get());
}

TEST(WorkerPool, NoMoreThanTwoThreadsAndJobsStartInSubmissionOrder) {
  WorkerPool pool(2);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::vector<int> started;
  std::vector<std::future<void>> done;
  for (int i = 0; i < 40; ++i) {
    // Held by shared_ptr because std::function needs a copyable callable and a promise can only be
    // moved.
    auto finished = std::make_shared<std::promise<void>>();
    done.push_back(finished->get_future());
    pool.submit([&, i, finished] {
      {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
        started.push_back(i);
      }
      // Keeps a thread busy for a moment, which gives the other one a chance to take jobs too.
      std::this_thread::sleep_for(1ms);
      finished->set_value();
    });
  }
  // Each set_value comes after that job's writes to threads and started, so both can be read below
  // without the mutex.
  for (auto& job : done) job.get();
  EXPECT_EQ(threads.size(), 2u);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  for (std::size_t i = 0; i < started.size(); ++i) EXPECT_EQ(started[i], static_cast<int>(i));
}

TEST(WorkerPool, ReleasingDropsWaitingJobsAndDoesNotWaitForRunningOnes) {
  auto release_running = std::make_shared<std::promise<void>>();
  auto running_done = std::make_shared<std::promise<void>>();
  auto waiting_ran = std::make_shared<std::atomic<bool>>(false);
  std::promise<void> both_running;
  auto running = std::make_shared<std::atomic<int>>(0);
  {
    WorkerPool pool(2);
    auto hold = [&, release = release_running->get_future().share()] {
      if (++*running == 2) both_running.set_value();
      release.wait();
    };
    pool.submit(hold);
    pool.submit([hold, running_done] {
      hold();
      running_done->set_value();
    });
    pool.submit([waiting_ran] { *waiting_ran = true; });
    // Both threads must be held before the pool is destroyed; with one still free, the third job
    // could start and set the flag.
    both_running.get_future().get();
  }  // released while both threads are busy
  release_running->set_value();
  running_done->get_future().get();
  // Leaves time for a released thread to run the third job, had it stayed in the queue.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(*waiting_ran);
}

}  // namespace
}  // namespace tessel
