/*
 * Puts the repository's URLs together from one origin and one fixed path, so a test origin moves
 * the manifest and the package files alike.
 */
#include "updater/repository.h"

#include "updater/url.h"
#ifdef TESSEL_TEST_ENDPOINTS
#include "updater/test_endpoints.h"
#endif

namespace tessel {

namespace {

constexpr std::string_view repository_path = "/ossley/tessel/raw/master/";

// The byte is unsigned so that values from 0x80 up count as above 0x7E: a space, 0x20, is escaped,
// and so are both bytes of an accented letter.
bool needs_escape(unsigned char c) {
  return c < 0x21 || c > 0x7E || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
         c == '}';
}

}  // namespace

std::string repository_origin() {
#ifdef TESSEL_TEST_ENDPOINTS
  if (auto origin = test_origin()) return *origin;
#endif
  return "https://" TESSEL_REPO_HOST;
}

std::string manifest_url() { return repository_origin() + std::string(repository_path) + "tessel.hashroll"; }

std::string file_url(std::string_view relative_name) {
  std::string url = repository_origin() + std::string(repository_path) + "tessel/";
  append_percent_encoded(url, relative_name, needs_escape);
  return url;
}

}  // namespace tessel
