#include "tree/hashing_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tessel {
namespace {

using namespace std::chrono_literals;

using Outcome = std::optional<Blake2b512::Digest>;

// A test job's outcome: a short text in the digest's bytes.
Blake2b512::Digest tagged(std::string_view text) {
  Blake2b512::Digest digest{};
  std::copy_n(text.begin(), std::min(text.size(), digest.size()), digest.begin());
  return digest;
}

// Two jobs that each wait for the other can only both finish when two
// threads run them at once; fewer jobs than a hand-out batch still start.
TEST(HashingQueue, TwoThreadsRunJobsAtTheSameTime) {
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  HashingQueue queue(2, [&](const Path&) -> Outcome {
    std::unique_lock lock(mutex);
    ++arrived;
    changed.notify_all();
    return changed.wait_for(lock, 10s, [&] { return arrived == 2; }) ? tagged("met") : tagged("alone");
  });
  auto first = queue.submit("a");
  auto second = queue.submit("b");
  EXPECT_EQ(queue.take(first), tagged("met"));
  EXPECT_EQ(queue.take(second), tagged("met"));
}

// Outcomes taken in another order than the jobs ran (as key order differs
// from walk order), across several blocks of slots, each come from their own
// job, a failure included.
TEST(HashingQueue, TwoThreadsStartJobsInSubmissionOrderAndEachOutcomeIsItsJobs) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  constexpr int jobs = 600;
  std::vector<bool> started(jobs);
  // A job is taken in submission order but noted only after that, so when a
  // job is noted, at most one earlier job (the other thread's) may still be
  // unnoted; a queue that handed jobs out in another order would leave more.
  int most_earlier_unnoted = 0;
  HashingQueue queue(2, [&](const Path& path) -> Outcome {
    {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
      int job = std::stoi(path.string());
      most_earlier_unnoted =
          std::max(most_earlier_unnoted, static_cast<int>(std::count(started.begin(), started.begin() + job, false)));
      started[job] = true;
    }
    std::this_thread::sleep_for(1ms);
    if (path == "13") return std::nullopt;
    return tagged("digest of " + path.string());
  });
  std::vector<HashingQueue::JobId> ids;
  for (int i = 0; i < jobs; ++i) ids.push_back(queue.submit(std::to_string(i)));
  for (int i = jobs - 1; i >= 0; --i) {
    auto outcome = queue.take(ids[i]);
    if (i == 13)
      EXPECT_FALSE(outcome);
    else
      EXPECT_EQ(outcome, tagged("digest of " + std::to_string(i)));
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(threads.size(), 2u);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  EXPECT_EQ(std::count(started.begin(), started.end(), true), jobs);
  EXPECT_LE(most_earlier_unnoted, 1);
}

// Outcomes taken one by one as they finish, the main thread waiting on each
// (the lock-step of a fast walk): no outcome is lost between the batches.
TEST(HashingQueue, TakingEachOutcomeAsItFinishes) {
  HashingQueue queue(2, [](const Path& path) -> Outcome { return tagged(path.string()); });
  for (int round = 0; round < 2000; ++round) {
    auto id = queue.submit(std::to_string(round));
    EXPECT_EQ(queue.take(id), tagged(std::to_string(round)));
  }
}

// A walk far ahead of the workers waits for them instead of queuing every
// file at once, and goes on as they take jobs; no job is lost on the way.
TEST(HashingQueue, AWalkFarAheadOfTheWorkersWaitsForRoomAndLosesNoJob) {
  std::promise<void> open_gate;
  std::shared_future<void> gate = open_gate.get_future().share();
  HashingQueue queue(2, [gate](const Path& path) -> Outcome {
    gate.wait();
    return tagged(path.string());
  });
  constexpr int jobs = 20000;
  std::atomic<int> submitted = 0;
  std::vector<HashingQueue::JobId> ids(jobs);
  std::thread walk([&] {
    for (int i = 0; i < jobs; ++i) {
      ids[i] = queue.submit(std::to_string(i));
      ++submitted;
    }
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_LT(submitted.load(), jobs);
  open_gate.set_value();
  walk.join();
  for (int i = jobs - 1; i >= 0; --i) ASSERT_EQ(queue.take(ids[i]), tagged(std::to_string(i))) << i;
}

// The queue goes while both threads are still busy: the job queued behind
// them never runs, and the queue does not wait for the running ones.
TEST(HashingQueue, ReleasingDropsWaitingJobsAndDoesNotWaitForRunningOnes) {
  auto release_running = std::make_shared<std::promise<void>>();
  auto running_done = std::make_shared<std::promise<void>>();
  auto waiting_ran = std::make_shared<std::atomic<bool>>(false);
  auto both_running = std::make_shared<std::promise<void>>();
  auto running = std::make_shared<std::atomic<int>>(0);
  {
    auto release = release_running->get_future().share();
    HashingQueue queue(2, [=](const Path& path) -> Outcome {
      if (path == "waiting") *waiting_ran = true;
      if (path != "first" && path != "second") return tagged("done");
      if (++*running == 2) both_running->set_value();
      release.wait();
      if (path == "second") running_done->set_value();
      return tagged("done");
    });
    auto quick = queue.submit("quick");
    queue.submit("first");
    queue.submit("second");
    queue.submit("waiting");
    // Taking starts the queued jobs.
    EXPECT_EQ(queue.take(quick), tagged("done"));
    both_running->get_future().get();
  }  // released while both threads are busy
  release_running->set_value();
  running_done->get_future().get();
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(*waiting_ran);
}

}  // namespace
}  // namespace tessel
