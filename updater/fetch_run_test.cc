// The updater run through the counts line, against the local HTTPS server
// serving a package that hashroll has built.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/test_support.h"
#include "updater/test_server.h"

namespace tessel::testing {
namespace {

// Printed before the manifest is asked for, so a run that fails on the manifest has exactly this
// line as its whole standard output.
const std::string retrieving = "Retrieving a snapshot of what files in the latest version look like...\n";
// Follows the manifest's "Done.", so it appears only in runs that could read the manifest.
const std::string snapshot_line = "Taking a snapshot of how files look now...\n";

// Builds the line fetch_manifest prints for a status other than success, newline included. Such a
// run still exits with status 0, where a failure gives 101.
std::string stop_line(const std::string& status_text) {
  return "Can't retrieve the manifest file needed to update: Quorvale's git returned status code " + status_text +
         ". Please try again later.\n";
}

// This server holds the manifest alone, so the downloads stop at the first
// file.
const std::string first_download_stop =
    "Error retrieving file 'docs/new.txt': Quorvale's git returned status code 404 Not Found. Please try updating "
    "again later.\n";

// The report's first line up to its location.
std::string failure_start(const std::string& failure_text) {
  // The closing quote and comma are part of the text, so a prefix match also proves that nothing
  // follows the expected failure text.
  return "thread 'main' panicked at '" + failure_text + "', ";
}

// A MUSHclient folder and a package repository beside it.
class RunTest : public ::testing::Test {
 protected:
  // Lays out one file of each kind: a.lua is equal on both sides, b.lua differs, local-only.txt is
  // in the MUSHclient folder alone, and p.xml and new.txt are in the package alone. That gives the
  // 2 new and 1 modified files the tests expect.
  void SetUp() override {
    std::filesystem::create_directories(mush / "worlds");
    write_file(mush / "a.lua", "same");
    write_file(mush / "b.lua", "local version");
    write_file(mush / "local-only.txt", "mine");
    std::filesystem::create_directories(repository / "tessel/worlds/plugins");
    std::filesystem::create_directories(repository / "tessel/docs");
    write_file(repository / "tessel/a.lua", "same");
    write_file(repository / "tessel/b.lua", "package version");
    write_file(repository / "tessel/worlds/plugins/p.xml", "<plugin/>");
    write_file(repository / "tessel/docs/new.txt", "new");
    // hashroll has to run after the package files are written, since the manifest describes them.
    // A failure here is fatal, so gtest skips the test body and no test runs without a manifest.
    auto built = run_captured(sibling_program("hashroll"), {}, repository.path());
    ASSERT_EQ(built.status, 0) << built.err;
    manifest = read_file(repository / "tessel.hashroll");
  }

  // Takes the server as an argument so that a test can point the updater at one of its own instead
  // of the fixture's.
  ProcessOutput run(const TestServer& on) {
    RunOptions options;
    options.environment["TESSEL_BACKTRACE"] = "";
    return on.run_updater(sibling_program("tessel-updater"), mush.path(), options);
  }

  Reply manifest_reply() const {
    Reply reply;
    reply.body = manifest;
    return reply;
  }

  // The run's standard output with the hashing bar's drawings taken out:
  // everything from the first carriage return to the line that blanks it.
  static std::string without_bar(const std::string& out) {
    // For "A\r##\r", 80 spaces and "\nB", the first carriage return is at 1 and the blanking line
    // at 4, which gives "A<bar>\nB".
    const std::string blank = "\r" + std::string(80, ' ');
    auto start = out.find('\r');
    auto end = out.rfind(blank);
    // Output without a complete bar comes back whole, so a failed comparison shows what was really
    // printed.
    if (start == std::string::npos || end == std::string::npos) return out;
    return out.substr(0, start) + "<bar>" + out.substr(end + blank.size());
  }

  ScratchFolder mush;
  ScratchFolder repository;
  std::string manifest;
  // gtest makes a new fixture for each test, so the request log starts empty and the tests can
  // compare absolute counts.
  TestServer server;
};

TEST_F(RunTest, CountsNewAndModifiedFiles) {
  // The same manifest goes out plain and then gzip-coded, and the printed result must be the same
  // for both.
  for (bool gzip : {false, true}) {
    Reply reply = manifest_reply();
    reply.gzip = gzip;
    server.serve(TestServer::manifest_target(), reply);
    auto result = run(server);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // New: docs/new.txt and worlds/plugins/p.xml; modified: b.lua; a.lua
    // agrees and local-only.txt is mentioned nowhere.
    EXPECT_EQ(without_bar(result.out), retrieving + "Done.\n" + snapshot_line +
                                           "<bar>\nDone.\nDetermining what files need updating...\n"
                                           "Done. 2 new files, 1 modified files.\n" +
                                           first_download_stop)
        << "gzip " << gzip;
  }
  // What the server saw: the manifest, asked for with the client's own few
  // headers, each time followed by the first file.
  auto seen = server.requests();
  // Two runs of two requests each: the manifest at 0 and 2, docs/new.txt at 1 and 3. The check is
  // fatal because the loop indexes seen[2].
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& request : seen) {
    EXPECT_EQ(request.target, &request == &seen[0] || &request == &seen[2] ? TestServer::manifest_target()
                                                                           : TestServer::file_target("docs/new.txt"));
    EXPECT_EQ(request.header("Accept"), "*/*");
    EXPECT_EQ(request.header("Accept-Encoding"), "gzip");
    EXPECT_TRUE(request.header("User-Agent").has_value());
    EXPECT_FALSE(request.header("Referer").has_value());
    EXPECT_FALSE(request.header("Cookie").has_value());
  }
}

TEST_F(RunTest, ManifestStatuses) {
  struct Case {
    Reply reply;
    std::string out;  // after the retrieving line
  };
  const std::string counts =
      "<bar>\nDone.\nDetermining what files need updating...\nDone. 2 new files, 1 modified files.\n" +
      first_download_stop;
  // A manifest in the body shows that the status alone decides: 300 and 302 stop the run although
  // the body would parse, while 250 and 226 go on to the counts.
  auto with_status = [&](int status, bool body) {
    Reply reply = body ? manifest_reply() : Reply{};
    reply.status = status;
    return reply;
  };
  // The 302 carries no Location, so the client has nothing to follow and hands it back as the
  // reply.
  const std::vector<Case> cases{
      {with_status(404, false), stop_line("404 Not Found")},
      {with_status(599, false), stop_line("599 <unknown status code>")},
      {with_status(306, false), stop_line("306 <unknown status code>")},
      {with_status(425, false), stop_line("425 <unknown status code>")},
      {with_status(300, true), stop_line("300 Multiple Choices")},
      {with_status(302, true), stop_line("302 Found")},
      {with_status(250, true), "Done.\n" + snapshot_line + counts},
      {with_status(226, true), "Done.\n" + snapshot_line + counts},
  };
  for (const auto& c : cases) {
    server.serve(TestServer::manifest_target(), c.reply);
    auto result = run(server);
    EXPECT_EQ(result.status, 0) << c.reply.status << result.err;
    EXPECT_EQ(result.err, "") << c.reply.status;
    EXPECT_EQ(without_bar(result.out), retrieving + c.out) << c.reply.status;
  }
}

TEST_F(RunTest, RedirectChains) {
  // /r/1 to /r/n redirect each to the next; /r/n+1 serves the manifest.
  auto chain = [&](int redirects) {
    // With redirects at 9, the manifest target leads to /r/1, /r/1 to /r/8 each lead one further,
    // and /r/9 serves the manifest: nine redirects in all.
    server.serve(TestServer::manifest_target(), Reply::redirect(302, "/r/1"));
    // Odd steps answer 307 and even ones 301, so together with the first 302 a chain covers three
    // redirect statuses.
    for (int i = 1; i < redirects; ++i)
      server.serve("/r/" + std::to_string(i), Reply::redirect(301 + (i % 2) * 6, "/r/" + std::to_string(i + 1)));
    server.serve("/r/" + std::to_string(redirects), manifest_reply());
  };

  chain(9);
  auto nine = run(server);
  EXPECT_EQ(nine.status, 0) << nine.err;
  EXPECT_NE(nine.out.find("Done. 2 new files, 1 modified files.\n"), std::string::npos) << nine.out;
  auto seen = server.requests();
  // The manifest target, /r/1 to /r/9 and the first file make 11 requests.
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(seen.back().target, TestServer::file_target("docs/new.txt"));
  // The file download is a separate request outside the chain, so it is dropped before the Referer
  // checks.
  seen.pop_back();
  // Each followed request names the URL that redirected it.
  EXPECT_FALSE(seen[0].header("Referer").has_value());
  EXPECT_EQ(seen[1].header("Referer"), server.origin() + TestServer::manifest_target());
  for (std::size_t i = 2; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].header("Referer"), server.origin() + "/r/" + std::to_string(i - 1)) << i;

  // One redirect more than the client allows: the one answered by /r/9 is the tenth, and the run
  // fails there instead of going on to /r/10.
  chain(10);
  auto ten = run(server);
  EXPECT_EQ(ten.status, 101);
  EXPECT_EQ(ten.out, retrieving);
  EXPECT_EQ(ten.err.rfind(failure_start("Can't retrieve the manifest file needed to update: Too many redirects"), 0),
            0u)
      << ten.err;

  // The manifest target still leads to /r/1, which now leads back to it. The second redirect
  // closes the loop, well before the limit on redirects is reached.
  server.serve("/r/1", Reply::redirect(307, TestServer::manifest_target()));
  auto loop = run(server);
  EXPECT_EQ(loop.status, 101);
  EXPECT_EQ(loop.out, retrieving);
  EXPECT_EQ(
      loop.err.rfind(failure_start("Can't retrieve the manifest file needed to update: Infinite redirect loop"), 0), 0u)
      << loop.err;

  // A redirect to http is not followed: it is itself the reply.
  std::size_t before = server.requests().size();
  server.serve(TestServer::manifest_target(), Reply::redirect(301, "http://localhost/r/9"));
  auto plain = run(server);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, retrieving + stop_line("301 Moved Permanently"));
  // Only the manifest request was added; the http target was never asked for.
  EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(RunTest, UnreadableManifests) {
  // These replies have a success status and fail only while the body is read, so they end in a
  // parse failure with status 101 and not in a stop line.
  const std::string parse_error = "Error parsing downloaded manifest file.: Error { kind: Json(Error(\"";
  struct Case {
    std::string name;
    Reply reply;
    std::string failure;  // the start of the failure text
  };
  std::vector<Case> cases{
      {"empty", {}, parse_error + "EOF while parsing a value\", line: 1, column: 0)), url: None }"},
      {"corrupt gzip", manifest_reply(), parse_error + "invalid gzip data: "},
      {"cut short", manifest_reply(), parse_error},
      {"not a manifest",
       {},
       parse_error + "invalid type: sequence, expected a map\", line: 1, column: 1)), url: None }"},
  };
  // The body stays plain text, so the decoder finds no gzip header in it.
  cases[1].reply.headers.push_back({"Content-Encoding", "gzip"});
  // The expected text for this case names no cause after the common start, because transports
  // differ in how they report a cut body.
  cases[2].reply.cut_after = 40;
  cases[3].reply.body = "[]";
  for (const auto& c : cases) {
    server.serve(TestServer::manifest_target(), c.reply);
    auto result = run(server);
    EXPECT_EQ(result.status, 101) << c.name;
    EXPECT_EQ(result.out, retrieving) << c.name;
    EXPECT_EQ(result.err.rfind("thread 'main' panicked at '" + c.failure, 0), 0u) << c.name << ": " << result.err;
  }
}

// Each of these servers offers a good manifest, so only the TLS handshake can make the run fail.
TEST_F(RunTest, CertificatesAndTlsVersions) {
  std::vector<ServerOptions> servers(3);
  servers[0].certificate = ServerCertificate::untrusted;
  servers[1].certificate = ServerCertificate::wrong_host;
  servers[2].tls_1_1_only = true;
  for (const auto& options : servers) {
    TestServer other(options);
    other.serve(TestServer::manifest_target(), manifest_reply());
    auto result = run(other);
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.out, retrieving);
    EXPECT_EQ(result.err.rfind("thread 'main' panicked at 'Can't retrieve the manifest file needed to update: ", 0), 0u)
        << result.err;
    // A short description, not a diagnostic form.
    EXPECT_EQ(result.err.find("Error {"), std::string::npos) << result.err;
    // The connection has to be given up during the handshake, before any request is sent.
    EXPECT_TRUE(other.requests().empty());
  }
}

}  // namespace
}  // namespace tessel::testing
