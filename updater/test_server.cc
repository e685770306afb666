/*
 * Starts the Python test server as a separate process and talks to it through files in a state
 * folder. The server reports its port there; this side writes the script of replies and later
 * reads back the log of requests. Each call of serve rewrites the whole script from script_, so
 * replies can change while the server runs. The folder has two names, one for the host's Python
 * and one for this program, and each path has to use the name its reader understands.
 */
#include "updater/test_server.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/test_host.h"
#include "platform/test_support.h"

namespace tessel::testing {

namespace {

// Changes ASCII letters only and ignores the locale, which is enough for header names.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Time and a random number together keep servers of test processes running side by side out of
// each other's state folders.
std::string unique_name() {
  std::random_device random;
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return "server-" + std::to_string(now) + "-" + std::to_string(random());
}

// The test run's one certificate authority, shared by all its servers: a
// process's certificate checks do not see roots added after its first one.
std::string authority_folder() { return std::string(TESSEL_TEST_SERVER_ROOT) + "/authority"; }

// A file that is not there reads as empty. The constructor relies on this while it waits for the
// port, and requests() before a log exists.
std::string read_if_there(const Path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {};
  return read_file(path);
}

}  // namespace

// Defined here, so the header gets by with a declaration. The destructor of TestServer has to stay
// in this file too, as unique_ptr needs the full type to delete it.
struct TestServer::Process {
  BackgroundProcess process;
  Process(const std::vector<std::string>& args) : process(TESSEL_TEST_PYTHON, args) {}
};

std::optional<std::string> SeenRequest::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (field.size() != name.size()) continue;
    bool same = true;
    // The sizes are equal at this point, so the index stays inside both names.
    for (std::size_t i = 0; i < name.size(); ++i) same = same && ascii_lower(field[i]) == ascii_lower(name[i]);
    if (same) return value;
  }
  return std::nullopt;
}

// state_ is made from host_state_, which works because the header declares host_state_ first;
// members are initialised in that order, not in the order written here.
TestServer::TestServer(ServerOptions options)
    : host_state_(std::string(TESSEL_TEST_SERVER_ROOT) + "/" + unique_name()), state_(host_path(host_state_)) {
  std::filesystem::create_directories(state_);
  std::vector<std::string> args{TESSEL_TEST_SERVER_SCRIPT, host_state_, authority_folder()};
  if (options.certificate == ServerCertificate::untrusted) args.insert(args.end(), {"--certificate", "untrusted"});
  if (options.certificate == ServerCertificate::wrong_host) args.insert(args.end(), {"--certificate", "wrong-host"});
  if (options.tls_1_1_only) args.insert(args.end(), {"--tls-max", "1.1"});
  if (options.silent) args.push_back("--silent");
  // Written before the process starts, so the server finds a script, still without replies, from
  // the beginning.
  write_script();
  process_ = std::make_unique<Process>(args);
  // If the server is not up in 60 seconds the constructor throws. The destructor does not run
  // then, so the state folder stays with the log the message names.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Port 0 stands for "not known yet"; a port file that is missing or still empty means another
  // wait of 20 milliseconds.
  while (port_ == 0) {
    std::string port = read_if_there(state_ / "port");
    if (!port.empty())
      port_ = std::stoi(port);
    else if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the test server did not start; see " + host_state_ + "/server.log");
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  trust_authority_once();
}

TestServer::~TestServer() {
  // The file asks the server to stop. The loop after it waits for the answer for at most 200 times
  // 25 milliseconds, 5 seconds in all, and then goes on regardless.
  write_file(state_ / "stop", "");
  // Under Wine the process handle of a host program tells nothing; the
  // server says itself that it has seen the stop.
  for (int i = 0; i < 200 && !std::filesystem::exists(state_ / "stopped"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // The process is let go before its folder is removed.
  process_.reset();
  std::error_code error;
  // TESSEL_KEEP_SERVER keeps the state folder (its log, script and requests)
  // for a look after a failed test.
  if (!std::getenv("TESSEL_KEEP_SERVER")) std::filesystem::remove_all(state_, error);
}

std::string TestServer::manifest_target() { return "/ossley/tessel/raw/master/tessel.hashroll"; }
std::string TestServer::file_target(std::string_view encoded_name) {
  return "/ossley/tessel/raw/master/tessel/" + std::string(encoded_name);
}

std::string TestServer::origin() const { return "https://localhost:" + std::to_string(port_); }

std::map<std::string, std::string> TestServer::environment() const {
  return {{"TESSEL_TEST_ORIGIN", origin()}, {"TESSEL_TEST_ROOT", authority_folder() + "/ca.pem"}};
}

// The authority is trusted once per prefix (by the first server of a test
// run, before the rest start), so that no store is written while other
// processes check certificates against it; a mark in the prefix tells later
// servers that it is done.
void TestServer::trust_authority_once() {
  // Without this variable there is no place for a mark, and each server asks for the trust again.
  const char* prefix = std::getenv("TESSEL_WINEPREFIX");
  std::optional<Path> mark;
  if (prefix && *prefix) mark = host_path(std::string(prefix) + "/tessel-test-root-trusted");
  std::error_code error;
  if (mark && std::filesystem::exists(*mark, error)) return;
  trust_root_certificate(host_path(authority_folder()) / "ca.der");
  // Written last, so an attempt that throws is not taken for done by later servers.
  if (mark) write_file(*mark, "");
}

ProcessOutput TestServer::run_updater(const Path& program, const Path& folder, RunOptions options) const {
  // try_emplace keeps a value the caller has already set, so a test can point the updater
  // elsewhere.
  for (const auto& [name, value] : environment()) options.environment.try_emplace(name, value);
  return run_captured(program, {}, folder, options);
}

void TestServer::serve(const std::string& target, Reply reply) {
  script_[target] = std::move(reply);
  write_script();
}

void TestServer::serve(std::vector<std::pair<std::string, Reply>> replies) {
  // If a target occurs twice in replies, the later one wins.
  for (auto& [target, reply] : replies) script_[target] = std::move(reply);
  write_script();
}

// Writes one block per target, from "path" to "end", and names an option only when it is set. A
// default reply with a body gives the path, "status 200", a body_file line and "end".
void TestServer::write_script() const {
  std::ostringstream script;
  std::size_t body_number = 0;
  for (const auto& [target, reply] : script_) {
    script << "path " << target << "\nstatus " << reply.status << "\n";
    for (const auto& [name, value] : reply.headers) script << "header " << name << ": " << value << "\n";
    // An empty body gets neither a file nor a line. Otherwise the bytes go to a file of their own,
    // so line feeds in a body cannot upset the script's lines.
    if (!reply.body.empty()) {
      std::string name = "body-" + std::to_string(body_number++);
      write_file(state_ / name, reply.body);
      // The file was written through state_, but the script gives its host name, because the
      // server opens it.
      script << "body_file " << host_state_ << "/" << name << "\n";
    }
    if (reply.folder) script << "dir " << host_path_of(*reply.folder) << "\n";
    if (reply.gzip) script << "gzip\n";
    if (reply.chunked) script << "chunked\n";
    if (reply.no_length) script << "no_length\n";
    if (reply.cut_after) script << "cut_after " << *reply.cut_after << "\n";
    if (reply.stall_after) script << "stall_after " << *reply.stall_after << "\n";
    if (reply.stall_head) script << "stall_head\n";
    script << "end\n";
  }
  // Replaced whole, so the server never reads half a script.
  write_file(state_ / "script.new", script.str());
  std::filesystem::rename(state_ / "script.new", state_ / "script");
}

// Rebuilds the requests from the log: a "request" line begins a new one, and the "header" lines
// after it belong to it until the next. Other lines are passed over.
std::vector<SeenRequest> TestServer::requests() const {
  std::vector<SeenRequest> seen;
  std::istringstream log(read_if_there(state_ / "requests"));
  std::string line;
  while (std::getline(log, line)) {
    if (line.rfind("request ", 0) == 0) {
      seen.push_back({line.substr(8), {}});
    } else if (line.rfind("header ", 0) == 0 && !seen.empty()) {
      // The search starts at 7, the length of "header ". The first ": " splits the line, so
      // "header Host: localhost:8443" gives "Host" and "localhost:8443"; without one, the rest of
      // the line is the name and the value is empty.
      auto colon = line.find(": ", 7);
      seen.back().headers.push_back(
          {line.substr(7, colon - 7), colon == std::string::npos ? "" : line.substr(colon + 2)});
    }
  }
  return seen;
}

}  // namespace tessel::testing
