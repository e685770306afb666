#include "tree/hash_tree.h"

#include <map>
#include <string>
#include <variant>

#include "platform/console.h"
#include "report/failure.h"
#include "tree/hashing_bar.h"
#include "tree/hashing_job.h"
#include "tree/hashing_queue.h"
#include "tree/relative_name.h"
#include "tree/tree_walk.h"

namespace tessel {

namespace {

// Exactly two, whatever the number of processors.
constexpr int hashing_threads = 2;

}  // namespace

LocalSnapshot hash_tree(const Path& root, const IgnoredSet& ignored) {
  HashingQueue queue(hashing_threads, run_hashing_job);
  LocalSnapshot result;
  std::map<RelativeName, HashingQueue::JobId> jobs;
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
      if (is_ignored)
        result.emplace(std::move(name), placeholder_digest);
      else
        jobs.emplace(std::move(name), queue.submit(entry.path));
    } else if (is_ignored) {
      walk.leave_innermost();
    }
  }
  if (problem_written) check(write_stream(StdStream::err, "\n"));

  StandardOutputBar output;
  HashingBar bar(jobs.size(), steady_clock_reading(), output);
  // Each job leaves the job map as it is counted and its name moves into the
  // result: the two maps never both hold every name.
  while (!jobs.empty()) {
    auto job = jobs.extract(jobs.begin());
    bar.set_message(hashing_bar_message(job.key()));
    bar.advance();
    std::optional<DigestText> digest = queue.take(job.mapped());
    // The worker has reported the failure already.
    if (!digest) end_after_reported_failure();
    result.emplace_hint(result.end(), std::move(job.key()), std::move(*digest));
  }
  bar.finish();
  bar.clear();
  return result;
}

}  // namespace tessel
