#include "tree/hash_tree.h"

#include <charconv>
#include <string>
#include <variant>

#include "platform/console.h"
#include "report/failure.h"
#include "tree/digest_text.h"
#include "tree/hashing_bar.h"
#include "tree/hashing_job.h"
#include "tree/hashing_queue.h"
#include "tree/relative_name.h"
#include "tree/tree_walk.h"

namespace tessel {

namespace {

// Exactly two, whatever the number of processors.
constexpr int hashing_threads = 2;

// Until its digest is collected, a hashed file's entry holds its job's number
// as a short text (kept inside the string, with no allocation), so that the
// snapshot's own entries stand in for a second map from names to jobs.
DigestText pending_job_text(HashingQueue::JobId id) { return std::to_string(id); }

HashingQueue::JobId pending_job_of(const DigestText& text) {
  HashingQueue::JobId id = 0;
  std::from_chars(text.data(), text.data() + text.size(), id);
  return id;
}

}  // namespace

LocalSnapshot hash_tree(const Path& root, const IgnoredSet& ignored) {
  HashingQueue queue(hashing_threads, run_hashing_job);
  LocalSnapshot result;
  std::size_t job_count = 0;
  bool problem_written = false;

  TreeWalk walk(root);
  while (auto step = walk.next()) {
    if (auto* problem = std::get_if<WalkProblem>(&*step)) {
      // The line reads the same whatever the cause: a loop, a link that
      // cannot be resolved, a folder that cannot be listed.
      RelativeName name = check_present(name_relative_to(root, check_present(problem->entry)));
      check(write_stream(StdStream::err, "Symlink loop detected at " + name + "\n"));
      problem_written = true;
      continue;
    }
    const auto& entry = std::get<WalkEntry>(*step);
    RelativeName name = check_present(name_relative_to(root, entry.path));
    bool is_ignored = ignored.contains(name);
    if (entry.kind == EntryKind::file) {
      auto [slot, inserted] = result.try_emplace(std::move(name));
      if (!inserted) continue;
      if (is_ignored) {
        slot->second = placeholder_digest;
      } else {
        slot->second = pending_job_text(queue.submit(entry.path));
        ++job_count;
      }
    } else if (is_ignored) {
      walk.leave_innermost();
    }
  }
  if (problem_written) check(write_stream(StdStream::err, "\n"));

  StandardOutputBar output;
  HashingBar bar(job_count, steady_clock_reading(), output);
  for (auto& [name, digest] : result) {
    if (digest == placeholder_digest) continue;
    bar.set_message(hashing_bar_message(name));
    bar.advance();
    auto outcome = queue.take(pending_job_of(digest));
    // The worker has reported the failure already.
    if (!outcome) end_after_reported_failure();
    digest = digest_text_of(*outcome);
  }
  bar.finish();
  bar.clear();
  return result;
}

}  // namespace tessel
