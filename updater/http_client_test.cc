// The client against the local test server, in this process.
#include "updater/http_client.h"

#include <gtest/gtest.h>

#include "platform/test_support.h"
#include "updater/repository.h"
#include "updater/test_server.h"

namespace tessel::testing {
namespace {

// A fresh fixture, and so a server of its own, serves each test. SetUp publishes the server's
// environment before the test body runs, so client() must be called from the body, once those
// variables are in place.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, value] : server.environment()) set_environment(name, value);
  }
  void TearDown() override {
    // The names get an empty value; what they held before the test is not put back.
    for (const auto& [name, value] : server.environment()) set_environment(name, "");
  }

  HttpClient client() {
    auto made = HttpClient::create();
    // ASSERT_TRUE cannot be used here, because it needs a function that returns void.
    EXPECT_TRUE(made) << made.error().diagnostic();
    return std::move(made).value();
  }

  // The whole body, read in pieces of at most piece bytes, or the error.
  static std::string body_of(HttpResponse& reply, std::size_t piece, std::string* error = nullptr) {
    std::string body;
    std::vector<char> buffer(piece);
    for (;;) {
      auto got = reply.read_piece(buffer);
      if (!got) {
        // The pieces read so far are still returned, and error is written only on failure. A
        // caller that passes an empty string can therefore tell a complete body from a partial
        // one.
        if (error) *error = got.error().diagnostic();
        return body;
      }
      // A longer count would make the append below read past the end of buffer.
      EXPECT_LE(*got, piece);
      if (*got == 0) return body;
      body.append(buffer.data(), *got);
    }
  }

  TestServer server;
};

TEST_F(ClientTest, FileUrlReachesTheServerAsTheName) {
  struct Case {
    std::string name;
    std::string target;  // what the server receives below the file prefix
  };
  // Two steps shape the target. file_url escapes characters such as space, "#" and "?" but leaves
  // "%" alone, so "%41" stays as it is. URL parsing in get then turns "\" into "/" and resolves
  // dot segments, so "a/b/../c" arrives as "a/c".
  const std::vector<Case> cases{
      {"a b.txt", "a%20b.txt"},
      {"x#y?z", "x%23y%3Fz"},
      {"{braces}", "%7Bbraces%7D"},
      {"caf\xC3\xA9.lua", "caf%C3%A9.lua"},
      {"100%", "100%"},
      {"%41", "%41"},
      {"a//b", "a//b"},
      {"a/./b", "a/b"},
      {"a/b/../c", "a/c"},
      {"a\\b", "a/b"},
      {"<\"`>", "%3C%22%60%3E"},
      {"", ""},
  };
  HttpClient http = client();
  for (const auto& c : cases) {
    auto reply = http.get(file_url(c.name));
    ASSERT_TRUE(reply) << c.name << ": " << reply.error().diagnostic();
    // No reply is registered for these targets; the test looks only at the recorded request. The
    // record grows with each round, hence back().
    auto seen = server.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().target, TestServer::file_target(c.target)) << c.name;
  }
}

TEST_F(ClientTest, SendsOnlyItsOwnFewHeaders) {
  server.serve("/h", Reply{});
  HttpClient http = client();
  auto reply = http.get(server.origin() + "/h");
  ASSERT_TRUE(reply) << reply.error().diagnostic();
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("Accept"), "*/*");
  EXPECT_EQ(seen[0].header("Accept-Encoding"), "gzip");
  EXPECT_EQ(seen[0].header("User-Agent"), user_agent());
  EXPECT_EQ(seen[0].header("Host"), server.origin().substr(8));
  // Beyond those, only what the connection itself needs.
  for (const auto& [name, value] : seen[0].headers) {
    std::string lower;
    // std::tolower is undefined for negative values, which a plain char can hold, hence the inner
    // cast.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(lower == "accept" || lower == "accept-encoding" || lower == "user-agent" || lower == "host" ||
                lower == "connection")
        << name << ": " << value;
  }
}

TEST_F(ClientTest, BodiesArriveInPiecesDecoded) {
  std::string large;
  // The numbers 0, 7919, 15838 and so on never repeat, so a lost, doubled or swapped piece changes
  // the text. At over 300000 bytes it takes at least 37 reads of 8192.
  for (int i = 0; large.size() < 300000; ++i) large += std::to_string(i * 7919) + ",";
  struct Case {
    std::string name;
    Reply reply;
  };
  std::vector<Case> cases{{"plain", {}}, {"gzip", {}}, {"chunked", {}}, {"gzip and chunked", {}}, {"no length", {}}};
  // The flags are set by index, so these lines depend on the order of the list above.
  cases[1].reply.gzip = true;
  cases[2].reply.chunked = true;
  cases[3].reply.gzip = cases[3].reply.chunked = true;
  cases[4].reply.no_length = true;
  HttpClient http = client();
  for (auto& c : cases) {
    c.reply.body = large;
    server.serve("/b", c.reply);
    auto reply = http.get(server.origin() + "/b");
    ASSERT_TRUE(reply) << c.name << ": " << reply.error().diagnostic();
    EXPECT_EQ(reply->status(), 200);
    std::string error;
    EXPECT_EQ(body_of(*reply, 8192, &error), large) << c.name;
    // A failure after the last byte would leave the body equal to the expected one, so the error
    // is checked separately.
    EXPECT_EQ(error, "") << c.name;
  }
}

TEST_F(ClientTest, BrokenBodiesAreReadErrors) {
  struct Case {
    std::string name;
    Reply reply;
    std::string error;
  };
  std::vector<Case> cases(3);
  cases[0] = {"cut plain", {}, "Error { kind: Io(Custom { kind: UnexpectedEof, "};
  cases[0].reply.body = std::string(20000, 'x');
  // The connection ends after half of the 20000 bytes, short of the announced length.
  cases[0].reply.cut_after = 10000;
  cases[1] = {"corrupt gzip", {}, "Error { kind: Io(Custom { kind: InvalidData, error: \"invalid gzip data: "};
  cases[1].reply.body = "this is not gzip";
  // The header is added by hand while the gzip flag stays false, so plain text is announced as
  // gzip.
  cases[1].reply.headers.push_back({"Content-Encoding", "gzip"});
  // The body below passes its length of 10 explicitly, since a C string would end at its first
  // zero byte. All announced bytes arrive, so it is the decoder, not the length check, that
  // reports the early end.
  cases[2] = {
      "gzip cut short",
      {},
      "Error { kind: Io(Custom { kind: UnexpectedEof, error: \"the gzip data ended too early\" }), url: None }"};
  // The first bytes of a gzip member, announced as the whole body.
  cases[2].reply.body = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  cases[2].reply.headers.push_back({"Content-Encoding", "gzip"});
  HttpClient http = client();
  for (auto& c : cases) {
    server.serve("/broken", c.reply);
    auto reply = http.get(server.origin() + "/broken");
    ASSERT_TRUE(reply) << c.name << ": " << reply.error().diagnostic();
    std::string error;
    body_of(*reply, 8192, &error);
    // Only the beginning is compared, as the first two expected texts stop before the variable
    // part of the message.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.name << ": " << error;
  }
}

TEST_F(ClientTest, AReplyCanBeDroppedUnread) {
  Reply big;
  big.body = std::string(1 << 20, 'b');
  server.serve("/big", big);
  Reply small;
  small.body = "small";
  server.serve("/small", small);
  HttpClient http = client();
  {
    // The reply goes out of scope at the end of this block with its 1048576 bytes unread, before
    // the same client sends its next request.
    auto reply = http.get(server.origin() + "/big");
    ASSERT_TRUE(reply);
  }
  auto next = http.get(server.origin() + "/small");
  ASSERT_TRUE(next) << next.error().diagnostic();
  // Pieces of 3 bytes split the five letters into "sma" and "ll", and a last read of 0 ends the
  // body.
  EXPECT_EQ(body_of(*next, 3), "small");
}

}  // namespace
}  // namespace tessel::testing
