/*
 * Reads the test settings from the environment on each call; an origin set to nothing counts as
 * not set, and a missing root gives an empty string.
 */
#include "updater/test_endpoints.h"

#include <cstdlib>

namespace tessel {

std::optional<std::string> test_origin() {
  const char* value = std::getenv("TESSEL_TEST_ORIGIN");
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::string test_trusted_root() {
  const char* value = std::getenv("TESSEL_TEST_ROOT");
  return value ? std::string(value) : std::string();
}

}  // namespace tessel
