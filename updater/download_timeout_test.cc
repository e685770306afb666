// A body that stops arriving: the updater waits its full 30 seconds for the
// next piece, then ends the run with the destination as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "updater/download_run_fixture.h"

namespace tessel::testing {
namespace {

TEST(DownloadTimeout, StalledBodyLeavesTheDestinationAsItWas) {
  TestServer server;
  Package package;
  MushFolder mush;
  write_file(mush / "file.txt", "old bytes");
  Reply stalled;
  stalled.stall_after = 20000;
  const std::string body = serve_one_file_broken(server, package, stalled);

  auto started = std::chrono::steady_clock::now();
  auto run = run_updater(server, mush.path());
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err.rfind(body_failure_start("TimedOut"), 0), 0u) << run.err;
  EXPECT_EQ(read_file(mush / "file.txt"), "old bytes");
  EXPECT_FALSE(std::filesystem::exists(mush / "file.txt.tessel-tmp"));

  serve_package(server, package);
  server.serve(TestServer::file_target("file.txt"), reply_of(200, body));
  auto next = run_updater(server, mush.path());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(read_file(mush / "file.txt"), body);
}

}  // namespace
}  // namespace tessel::testing
