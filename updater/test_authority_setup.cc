// Run once before the Windows tests that start local HTTPS servers: makes the
// test run's certificate authority, has the prefix trust it, and makes one
// request through the updater's client, so that the system's first look at
// its trusted roots is over too. Under Wine, several processes taking that
// first look at once while the root was being added made a handshake fail
// now and then.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/test_support.h"
#include "updater/http_client.h"
#include "updater/test_server.h"

int main() {
  tessel::testing::TestServer server;
  for (const auto& [name, value] : server.environment()) tessel::testing::set_environment(name, value);
  auto client = tessel::HttpClient::create();
  if (!client) {
    std::fprintf(stderr, "no client: %s\n", client.error().diagnostic().c_str());
    return 1;
  }
  // A first handshake in a fresh prefix has been seen to fail now and then;
  // the warm-up takes it, with a few tries, before any test depends on one.
  for (int attempt = 1;; ++attempt) {
    auto reply = client->get(server.origin() + "/");
    if (reply) break;
    std::fprintf(stderr, "try %d, no reply from the test server: %s\n", attempt, reply.error().diagnostic().c_str());
    if (attempt == 5) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return 0;
}
