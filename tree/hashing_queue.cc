#include "tree/hashing_queue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace tessel {

namespace {

// Queued jobs that make it worth waking an idle worker while the walk goes on.
constexpr std::size_t hand_out_batch = 16;
// How long the main thread looks again and again at an outcome it waits for
// before it sleeps: a small file takes a worker microseconds, far less than a
// sleep and a wake-up cost.
constexpr auto hand_back_spin = std::chrono::microseconds(50);

// Kept small, since a large tree has one for every file until the tree
// hashing ends.
struct Slot {
  explicit Slot(Path p) : path(std::move(p).native()) {}
  // As plain text: a path object also keeps each of its components apart,
  // several times the text's size. Its worker releases it once the job ran.
  Path::string_type path;
  DigestText digest;    // written by its worker before done
  bool failed = false;  // likewise
  // Sequentially consistent, like main_waiting, so that a worker that sees
  // no sleeping main thread knows the main thread will see its slot done.
  std::atomic<bool> done = false;
};

}  // namespace

// Shared by the queue and its threads, so that a thread still busy with a job
// when the queue goes can finish it and end on its own.
struct HashingQueue::State {
  explicit State(HashingJob j) : job(std::move(j)) {}

  const HashingJob job;
  std::mutex mutex;
  std::condition_variable work_queued;
  std::condition_variable outcome_ready;
  // Only the main thread adds slots, under the mutex; a worker reaches its
  // slot through the pointer it took under the mutex, and the main thread
  // reads slots without it (it is the only one that changes the deque).
  std::deque<Slot> slots;
  std::size_t next_to_take = 0;  // under the mutex
  int idle_workers = 0;          // under the mutex
  bool wake_for_any = false;     // under the mutex: wake an idle worker for any job
  bool closing = false;          // under the mutex
  std::atomic<bool> main_waiting = false;
  const Slot* awaited = nullptr;  // under the mutex, while main_waiting
};

static void work(const std::shared_ptr<HashingQueue::State>& state) {
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(state->mutex);
      ++state->idle_workers;
      state->work_queued.wait(lock, [&] { return state->closing || state->next_to_take < state->slots.size(); });
      --state->idle_workers;
      if (state->closing) return;
      slot = &state->slots[state->next_to_take++];
    }
    std::optional<DigestText> digest = state->job(Path(slot->path));
    Path::string_type().swap(slot->path);
    if (digest)
      slot->digest = std::move(*digest);
    else
      slot->failed = true;
    slot->done.store(true);
    if (state->main_waiting.load()) {
      bool wake = false;
      {
        std::lock_guard lock(state->mutex);
        wake = state->awaited == slot;
      }
      if (wake) state->outcome_ready.notify_one();
    }
  }
}

HashingQueue::HashingQueue(int threads, HashingJob job) : state_(std::make_shared<State>(std::move(job))) {
  for (int i = 0; i < threads; ++i) std::thread(work, state_).detach();
}

HashingQueue::~HashingQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
  }
  state_->work_queued.notify_all();
}

HashingQueue::JobId HashingQueue::submit(Path path) {
  bool wake = false;
  JobId id = 0;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->slots.size();
    state_->slots.emplace_back(std::move(path));
    std::size_t queued = state_->slots.size() - state_->next_to_take;
    wake = state_->idle_workers > 0 && (state_->wake_for_any || queued >= hand_out_batch);
  }
  if (wake) state_->work_queued.notify_one();
  return id;
}

void HashingQueue::hand_out_all() {
  {
    std::lock_guard lock(state_->mutex);
    state_->wake_for_any = true;
  }
  state_->work_queued.notify_all();
  handing_out_all_ = true;
}

std::optional<DigestText> HashingQueue::take(JobId id) {
  if (!handing_out_all_) hand_out_all();
  Slot& slot = state_->slots[id];
  if (!slot.done.load()) {
    auto until = std::chrono::steady_clock::now() + hand_back_spin;
    while (!slot.done.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  }
  if (!slot.done.load()) {
    std::unique_lock lock(state_->mutex);
    state_->awaited = &slot;
    state_->main_waiting.store(true);
    state_->outcome_ready.wait(lock, [&] { return slot.done.load(); });
    state_->main_waiting.store(false);
    state_->awaited = nullptr;
  }
  if (slot.failed) return std::nullopt;
  return std::move(slot.digest);
}

}  // namespace tessel
