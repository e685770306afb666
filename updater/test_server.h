// The tests' local HTTPS server (test_server.py, started for each object)
// with its throwaway certificate authority, scripted per path, and what it
// saw. On Windows the authority is trusted through the test prefix's ROOT
// store; on POSIX the updater's test build is handed it in the environment.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/path.h"
#include "platform/test_support.h"

namespace tessel::testing {

// What the server answers for one path.
struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string body;
  bool gzip = false;                       // compressed, with Content-Encoding: gzip
  bool chunked = false;                    // Transfer-Encoding: chunked
  bool no_length = false;                  // no Content-Length; the connection closes after the body
  std::optional<std::size_t> cut_after;    // the whole length announced, this many bytes sent, then closed
  std::optional<std::size_t> stall_after;  // this many bytes sent, then nothing ever again
  bool stall_head = false;                 // the request is read and never answered
  // For a path ending in "/": the files of this folder are served below it,
  // by their percent-decoded names (a missing file gets 404).
  std::optional<Path> folder;

  static Reply redirect(int status, std::string location) {
    Reply reply;
    reply.status = status;
    reply.headers.push_back({"Location", std::move(location)});
    return reply;
  }
};

struct SeenRequest {
  std::string target;  // the request target as sent (path and query)
  std::vector<std::pair<std::string, std::string>> headers;
  // The first header of that name (letter case ignored), or nothing.
  std::optional<std::string> header(std::string_view name) const;
};

enum class ServerCertificate { trusted, untrusted, wrong_host };

struct ServerOptions {
  ServerCertificate certificate = ServerCertificate::trusted;
  bool tls_1_1_only = false;  // offers TLS 1.0 and 1.1 alone
  bool silent = false;        // accepts connections and never answers
};

class TestServer {
 public:
  explicit TestServer(ServerOptions options = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Sets the reply for a request target; later calls replace it. Unscripted
  // targets get 404.
  void serve(const std::string& target, Reply reply);
  // The same for many targets at once, with one rewrite of the script.
  void serve(std::vector<std::pair<std::string, Reply>> replies);
  // The manifest's and a package file's targets on the repository.
  static std::string manifest_target();
  static std::string file_target(std::string_view encoded_name);

  // "https://localhost:PORT" (Wine checks no address in a certificate)
  std::string origin() const;
  // The variables that point the updater's test build at this server.
  std::map<std::string, std::string> environment() const;
  // Every request so far, in the order they arrived.
  std::vector<SeenRequest> requests() const;

  // Runs the updater (program) in folder against this server, with options
  // and this server's environment.
  ProcessOutput run_updater(const Path& program, const Path& folder, RunOptions options = {}) const;

 private:
  void write_script() const;
  static void trust_authority_once();

  std::string host_state_;  // the state folder as the host names it
  Path state_;              // and as this program reaches it
  int port_ = 0;
  std::map<std::string, Reply> script_;
  struct Process;
  std::unique_ptr<Process> process_;
};

}  // namespace tessel::testing
