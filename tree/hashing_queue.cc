#include "tree/hashing_queue.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tessel {

namespace {

// Queued jobs that make it worth waking an idle worker while the walk goes on.
constexpr std::size_t hand_out_batch = 16;
// Jobs queued at most: a walk that runs ahead of the hashing waits until the
// workers have taken half of them, rather than holding the path of nearly
// every file of a large tree at once.
constexpr std::size_t queue_limit = 4096;
// How long the main thread looks again and again at an outcome it waits for
// before it sleeps: a small file takes a worker microseconds, far less than a
// sleep and a wake-up cost.
constexpr auto hand_back_spin = std::chrono::microseconds(50);

// Kept small, since a large tree has one for every file until its outcome is
// taken. The digest is kept as its bytes: its text is twice the size and
// would be one more allocation per file.
struct Slot {
  Blake2b512::Digest digest{};  // written by its worker before done
  bool failed = false;          // likewise
  // Sequentially consistent, like main_waiting, so that a worker that sees
  // no sleeping main thread knows the main thread will see its slot done.
  std::atomic<bool> done = false;
};

// Outcomes are taken in key order, which differs from the walk order that
// numbers the jobs, but mostly folder by folder, so whole blocks of slots
// are soon taken and can go.
constexpr std::size_t slots_per_block = 256;

struct SlotBlock {
  std::array<Slot, slots_per_block> slots;
  std::size_t taken = 0;  // the main thread's own count
};

// A job that no worker has taken yet. The path is kept as plain text: a path
// object also keeps each of its components apart, several times the text's
// size.
struct QueuedJob {
  HashingQueue::JobId id;
  Path::string_type path;
};

constexpr HashingQueue::JobId no_job = std::numeric_limits<HashingQueue::JobId>::max();

}  // namespace

// Shared by the queue and its threads, so that a thread still busy with a job
// when the queue goes can finish it and end on its own.
struct HashingQueue::State {
  explicit State(HashingJob j) : job(std::move(j)) {}

  const HashingJob job;
  std::mutex mutex;
  std::condition_variable work_queued;
  std::condition_variable outcome_ready;
  std::condition_variable room_made;
  // Slot id lives in block id / slots_per_block. Only the main thread adds
  // and removes blocks, under the mutex; a worker reaches its slot through
  // the pointer it took under the mutex, and the main thread reads blocks
  // without it (it is the only one that changes them). A block goes only
  // once all its outcomes are taken, so no worker holds a pointer into it.
  std::vector<std::unique_ptr<SlotBlock>> blocks;
  JobId submitted = 0;            // under the mutex
  std::deque<QueuedJob> queued;   // under the mutex, in submission order
  int idle_workers = 0;           // under the mutex
  bool wake_for_any = false;      // under the mutex: wake an idle worker for any job
  bool closing = false;           // under the mutex
  bool waiting_for_room = false;  // under the mutex: the main thread waits in submit
  std::atomic<bool> main_waiting = false;
  JobId awaited = no_job;  // under the mutex, while main_waiting

  Slot& slot(JobId id) { return blocks[id / slots_per_block]->slots[id % slots_per_block]; }
};

static void work(const std::shared_ptr<HashingQueue::State>& state) {
  for (;;) {
    Slot* slot = nullptr;
    QueuedJob job;
    {
      std::unique_lock lock(state->mutex);
      ++state->idle_workers;
      state->work_queued.wait(lock, [&] { return state->closing || !state->queued.empty(); });
      --state->idle_workers;
      if (state->closing) return;
      job = std::move(state->queued.front());
      state->queued.pop_front();
      slot = &state->slot(job.id);
      if (state->waiting_for_room && state->queued.size() <= queue_limit / 2) {
        state->waiting_for_room = false;
        state->room_made.notify_one();
      }
    }
    std::optional<Blake2b512::Digest> digest = state->job(Path(std::move(job.path)));
    if (digest)
      slot->digest = *digest;
    else
      slot->failed = true;
    // From here on the slot may be taken and its block gone.
    slot->done.store(true);
    if (state->main_waiting.load()) {
      bool wake = false;
      {
        std::lock_guard lock(state->mutex);
        wake = state->awaited == job.id;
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
    std::unique_lock lock(state_->mutex);
    if (state_->queued.size() >= queue_limit) {
      state_->waiting_for_room = true;
      state_->work_queued.notify_all();
      state_->room_made.wait(lock, [&] { return state_->queued.size() <= queue_limit / 2; });
      state_->waiting_for_room = false;
    }
    id = state_->submitted;
    if (id % slots_per_block == 0) state_->blocks.push_back(std::make_unique<SlotBlock>());
    state_->queued.push_back({id, std::move(path).native()});
    ++state_->submitted;
    wake = state_->idle_workers > 0 && (state_->wake_for_any || state_->queued.size() >= hand_out_batch);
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

std::optional<Blake2b512::Digest> HashingQueue::take(JobId id) {
  if (!handing_out_all_) hand_out_all();
  Slot& slot = state_->slot(id);
  if (!slot.done.load()) {
    auto until = std::chrono::steady_clock::now() + hand_back_spin;
    while (!slot.done.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  }
  if (!slot.done.load()) {
    std::unique_lock lock(state_->mutex);
    state_->awaited = id;
    state_->main_waiting.store(true);
    state_->outcome_ready.wait(lock, [&] { return slot.done.load(); });
    state_->main_waiting.store(false);
    state_->awaited = no_job;
  }
  std::optional<Blake2b512::Digest> outcome;
  if (!slot.failed) outcome = slot.digest;
  auto& block = state_->blocks[id / slots_per_block];
  if (++block->taken == slots_per_block) {
    std::lock_guard lock(state_->mutex);
    block.reset();
  }
  return outcome;
}

}  // namespace tessel
