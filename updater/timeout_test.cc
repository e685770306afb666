// The two waits that end a run after 30 seconds, waited for for real.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/test_support.h"
#include "updater/test_server.h"

namespace tessel::testing {
namespace {

// Both tests expect exactly this on standard output, so a run that printed anything more before
// failing would not pass.
const std::string retrieving = "Retrieving a snapshot of what files in the latest version look like...\n";

ProcessOutput run_against(const TestServer& server, std::chrono::seconds& took) {
  ScratchFolder mush;
  // This marker lets the run pass the working folder test; without it the updater would stop there
  // and never contact the server.
  std::filesystem::create_directory(mush / "worlds");
  RunOptions options;
  options.environment = server.environment();
  options.environment["TESSEL_BACKTRACE"] = "";
  auto start = std::chrono::steady_clock::now();
  auto result = run_captured(sibling_program("tessel-updater"), {}, mush.path(), options);
  // The cast drops the fraction, so 29.9 seconds count as 29.
  took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  return result;
}

TEST(Timeout, AServerThatNeverAnswers) {
  ServerOptions options;
  options.silent = true;
  TestServer server(options);
  std::chrono::seconds took{};
  auto result = run_against(server, took);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.out, retrieving);
  // rfind from position 0 can match only at the start, which leaves the text after the quoted
  // message free to vary.
  EXPECT_EQ(
      result.err.rfind("thread 'main' panicked at 'Can't retrieve the manifest file needed to update: timed out', ", 0),
      0u)
      << result.err;
  EXPECT_GE(took.count(), 29);
}

TEST(Timeout, AManifestBodyThatStalls) {
  TestServer server;
  Reply reply;
  // The body is complete JSON of 140 characters, so the expected failure comes from the stall
  // after 10 and not from malformed text.
  reply.body = "{\"a.lua\":\"" + std::string(128, 'A') + "\"}";
  reply.stall_after = 10;
  server.serve(TestServer::manifest_target(), reply);
  std::chrono::seconds took{};
  auto result = run_against(server, took);
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.out, retrieving);
  EXPECT_EQ(result.err.rfind("thread 'main' panicked at 'Error parsing downloaded manifest file.: Error { kind: "
                             "Json(Error(\"timed out\", line: 0, column: 0)), url: None }', ",
                             0),
            0u)
      << result.err;
  // The bound is 29 because took holds whole seconds, rounded down.
  EXPECT_GE(took.count(), 29);
}

}  // namespace
}  // namespace tessel::testing
