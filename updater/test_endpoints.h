// The test build only: the repository's origin and one more trusted root
// from the environment, so that tests can drive the program against a local
// server with a throwaway certificate authority. A release build compiles
// none of this.
#pragma once

#ifndef TESSEL_TEST_ENDPOINTS
#error "test endpoints exist in the test build only"
#endif

#include <optional>
#include <string>

namespace tessel {

// TESSEL_TEST_ORIGIN, such as "https://127.0.0.1:8443", where it is set.
std::optional<std::string> test_origin();
// TESSEL_TEST_ROOT: a PEM file with a root to trust besides the system's.
std::string test_trusted_root();

}  // namespace tessel
