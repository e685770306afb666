// The updater's downloads under faults, in real processes against the local
// HTTPS server: a connection cut at many offsets of an update, and a disk
// that fills up. Whatever breaks, each file of the package holds its old bytes
// or its whole new ones, no temporary file stays, and a later run completes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "updater/download_run_fixture.h"

namespace tessel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Bytes that show where a piece of a file landed.
std::string patterned(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('!' + (i * 7 + seed * 13) % 90);
  return bytes;
}

// One file of the update: its new bytes, and its bytes in the folder before
// the update (nothing: the file is new).
struct UpdatedFile {
  std::string name;
  std::string new_bytes;
  std::optional<std::string> old_bytes;
};

// New and modified files, small and over the 8192-byte piece, at the top and
// in folders (one the update must create), and one file that is up to date.
const std::vector<UpdatedFile> update_files{
    {"a.lua", patterned(3000, 1), "-- old a\n"},
    {"docs/b.txt", patterned(9000, 2), std::nullopt},
    {"worlds/plugins/c.xml", patterned(20000, 3), "<old/>"},
    {"z.txt", "new z\n", "old z\n"},
};
const std::string same_name = "same.txt";

const UpdatedFile& update_file(const std::string& name) {
  return *std::find_if(update_files.begin(), update_files.end(),
                       [&](const UpdatedFile& file) { return file.name == name; });
}
const std::string same_bytes = "unchanged\n";

struct Update {
  Package package;
  Update() {
    for (const auto& file : update_files) package.add(file.name, file.new_bytes);
    package.add(same_name, same_bytes);
    package.build();
  }
};

void put_old_files(const MushFolder& mush) {
  for (const auto& file : update_files)
    if (file.old_bytes) write_file(mush / file.name, *file.old_bytes);
  write_file(mush / same_name, same_bytes);
}

// Every file below the folder is one of the update's, in its old or its whole
// new form, or one of those listed in others; anything else (a temporary
// file, a piece of a download) is a failure.
void expect_old_or_new(const MushFolder& mush, const std::map<std::string, std::string>& others,
                       const std::string& context) {
  auto files = mush.files();
  for (const auto& file : update_files) {
    auto found = files.find(file.name);
    if (found == files.end()) {
      EXPECT_FALSE(file.old_bytes) << context << ": " << file.name << " is gone";
      continue;
    }
    bool old_form = file.old_bytes && found->second == *file.old_bytes;
    EXPECT_TRUE(old_form || found->second == file.new_bytes)
        << context << ": " << file.name << " holds " << found->second.size() << " bytes of neither form";
    files.erase(found);
  }
  auto expected_others = others;
  expected_others[same_name] = same_bytes;
  expected_others["worlds/mine.mcl"] = "my world";
  EXPECT_EQ(files, expected_others) << context;
}

// Runs each job on a few threads at once and waits for all of them.
void run_side_by_side(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < std::min<std::size_t>(count, 12); ++i)
    threads.emplace_back([&] {
      for (std::size_t at; (at = next++) < count;) job(at);
    });
  for (auto& thread : threads) thread.join();
}

// Where a cut falls: a file of the update and the number of its body's bytes
// sent before the connection closes.
struct Cut {
  std::string name;
  std::size_t after = 0;
};

// 50 different cuts: the first, second and last byte of every file, both
// sides of the piece boundary in the larger ones, and the rest spread evenly
// over all the bytes of the update.
std::vector<Cut> fifty_cuts() {
  std::set<std::pair<std::size_t, std::size_t>> chosen;  // file, offset
  for (std::size_t f = 0; f < update_files.size(); ++f) {
    std::size_t size = update_files[f].new_bytes.size();
    for (std::size_t offset : {std::size_t{0}, std::size_t{1}, size - 1, std::size_t{8191}, std::size_t{8192}})
      if (offset < size) chosen.insert({f, offset});
  }
  std::size_t total = 0;
  for (const auto& file : update_files) total += file.new_bytes.size();
  for (std::size_t step = 0; chosen.size() < 50; ++step) {
    std::size_t at = (step * 7919) % total;  // a prime stride visits offsets spread over the whole
    std::size_t f = 0;
    while (at >= update_files[f].new_bytes.size()) at -= update_files[f++].new_bytes.size();
    chosen.insert({f, at});
  }
  std::vector<Cut> cuts;
  for (const auto& [f, offset] : chosen) cuts.push_back({update_files[f].name, offset});
  return cuts;
}

// The server closes the connection part way through one file's body: the run
// ends with a report and exit status 101, every file stays whole in one form,
// and the next run, with the file served whole, completes the update. One
// server holds a repository per cut, and the runs go side by side. Under
// Wine, where each run costs far more, every fourth cut is tried.
TEST(DownloadFaults, ConnectionCutAtFiftyOffsetsLeavesEveryFileWholeAndTheNextRunCompletes) {
  Update update;
  TestServer server;
  std::vector<Cut> cuts = fifty_cuts();
  ASSERT_EQ(cuts.size(), 50u);
#ifdef _WIN32
  std::vector<Cut> tried;
  for (std::size_t i = 0; i < cuts.size(); i += 4) tried.push_back(cuts[i]);
  cuts = tried;
#endif
  auto site_of = [](std::size_t i) { return "/cut" + std::to_string(i); };
  std::vector<std::pair<std::string, Reply>> replies;
  std::vector<std::unique_ptr<MushFolder>> folders;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    for (auto& reply : package_replies(update.package, site_of(i))) replies.push_back(std::move(reply));
    Reply cut;
    cut.body = update_file(cuts[i].name).new_bytes;
    cut.cut_after = cuts[i].after;
    replies.push_back({site_of(i) + TestServer::file_target(cuts[i].name), cut});
    folders.push_back(std::make_unique<MushFolder>());
    put_old_files(*folders.back());
  }
  server.serve(replies);

  std::vector<ProcessOutput> runs(cuts.size());
  run_side_by_side(cuts.size(),
                   [&](std::size_t i) { runs[i] = run_updater(server, folders[i]->path(), {}, false, site_of(i)); });
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    std::string context = cuts[i].name + " cut after " + std::to_string(cuts[i].after) + " bytes";
    EXPECT_EQ(runs[i].status, 101) << context << "\n" << runs[i].out << runs[i].err;
    EXPECT_THAT(runs[i].err, StartsWith(body_failure_start("UnexpectedEof"))) << context;
    EXPECT_EQ(runs[i].err.find("panicked"), runs[i].err.rfind("panicked")) << context << ": " << runs[i].err;
    expect_old_or_new(*folders[i], {}, context);
    // The cut file itself is as it was.
    const UpdatedFile& file = update_file(cuts[i].name);
    auto files = folders[i]->files();
    if (file.old_bytes)
      EXPECT_EQ(files[file.name], *file.old_bytes) << context;
    else
      EXPECT_FALSE(files.count(file.name)) << context;
  }

  replies.clear();
  for (std::size_t i = 0; i < cuts.size(); ++i)
    replies.push_back(
        {site_of(i) + TestServer::file_target(cuts[i].name), reply_of(200, update_file(cuts[i].name).new_bytes)});
  server.serve(replies);
  run_side_by_side(cuts.size(),
                   [&](std::size_t i) { runs[i] = run_updater(server, folders[i]->path(), {}, false, site_of(i)); });
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    std::string context = "the run after " + cuts[i].name + " was cut after " + std::to_string(cuts[i].after);
    EXPECT_EQ(runs[i].status, 0) << context << "\n" << runs[i].err;
    EXPECT_THAT(runs[i].out, ::testing::EndsWith("Update completed!\n")) << context;
    auto files = folders[i]->files();
    for (const auto& file : update_files) EXPECT_EQ(files[file.name], file.new_bytes) << context << ": " << file.name;
    expect_old_or_new(*folders[i], {}, context);
  }
}

// The disk fills up while files are written: the run ends with the write's
// report and exit status 101, every file stays whole in one form, and the
// piece that fitted is gone. Natively only: a test cannot mount a file system
// under Wine.
TEST(DownloadFaults, FullDiskEndsTheRunWithEveryFileWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "a full disk needs a file system the test mounts (Linux)";
#else
  Update update;
  TestServer server;
  serve_package(server, update.package);
  struct Case {
    std::string name;
    unsigned long long room;  // bytes left on the disk when the run starts
  };
  // The smaller files fit into the larger room; the largest never does.
  const std::vector<Case> cases{{"no room at all", 0}, {"room for some files", 16384}};
  for (const auto& c : cases) {
    MushFolder mush;
    SmallDisk disk(mush.path(), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    // The disk covers what the folder held.
    write_file(mush / "worlds/mine.mcl", "my world");
    put_old_files(mush);
    disk.fill(mush / "filler", c.room);
    const std::string filler = read_file(mush / "filler");
    auto run = run_updater(server, mush.path());
    EXPECT_EQ(run.status, 101) << c.name << "\n" << run.out << run.err;
    EXPECT_THAT(run.err, StartsWith("thread 'main' panicked at 'a result that had to succeed was an error: Error { "
                                    "kind: Io(Os { code: 28, kind: Other, message: \"No space left on device\" })"))
        << c.name;
    EXPECT_EQ(run.err.find("panicked"), run.err.rfind("panicked")) << c.name << ": " << run.err;
    expect_old_or_new(mush, {{"filler", filler}}, c.name);
  }
#endif
}

}  // namespace
}  // namespace tessel::testing
