// Run once before the Windows tests that start local HTTPS servers: makes the
// test run's certificate authority, has the prefix trust it, and checks with
// one request through the updater's client that a server it vouches for is
// accepted, so that a fault there shows here, once, rather than in every test.
#include <cstdio>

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
  auto reply = client->get(server.origin() + "/");
  if (!reply) {
    std::fprintf(stderr, "no reply from the test server: %s\n", reply.error().diagnostic().c_str());
    return 1;
  }
  return 0;
}
