/*
 * Checks parse_url and the text forms of Url with tables of inputs and expected results: first
 * absolute URLs without a base, then references against one base, and last the form used in
 * requests. The tables compare text(), so one string covers scheme, credentials, host, port, path,
 * query and fragment together.
 */
#include "updater/url.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(Url, ParsesAndNormalisesLikeBrowsers) {
  struct Case {
    std::string input;
    std::string text;  // empty: not a valid URL
  };
  // The cases cover dot segments, backslashes, default ports, escapes, short and hexadecimal IPv4
  // forms, and refusals. "/relative" is refused only because no base is given.
  const std::vector<Case> cases{
      {"https://Example.COM/a/./b/../c", "https://example.com/a/c"},
      {"https://h/a/%2e/b/%2E%2e/c", "https://h/a/c"},
      {"https://h/a/.%2E/b", "https://h/b"},
      {"https://h\\a\\b", "https://h/a/b"},
      {"https://h/..", "https://h/"},
      {"https://h/a/..", "https://h/"},
      {"https://h/a/.", "https://h/a/"},
      {"https://h/a//b", "https://h/a//b"},
      {"https://h", "https://h/"},
      {"https://h:443/x", "https://h/x"},
      {"https://h:8443/x", "https://h:8443/x"},
      {"https://h/a b\"<>`{}", "https://h/a%20b%22%3C%3E%60%7B%7D"},
      {"https://h/\xC3\xA9", "https://h/%C3%A9"},
      {"https://h/%41%", "https://h/%41%"},
      {"https://h/p?q=a b'#f g", "https://h/p?q=a%20b%27#f%20g"},
      {"  https://h/x\t\n ", "https://h/x"},
      {"https://user:pw@h/x", "https://user:pw@h/x"},
      {"https://127.1/", "https://127.0.0.1/"},
      {"https://0x7f.0.0.1/", "https://127.0.0.1/"},
      {"https://[::1]:8443/", "https://[::1]:8443/"},
      {"HTTPS:///h/x", "https://h/x"},
      {"https://", ""},
      {"https://h:99999/", ""},
      {"https://h:8x/", ""},
      {"https://exa mple/", ""},
      {"https://256.0.0.1/", ""},
      {"/relative", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.input);
    // An empty string can stand for a refusal because text() always writes at least a colon.
    EXPECT_EQ(url ? url->text() : "", c.text) << c.input;
  }
}

TEST(Url, ResolvesAgainstTheUrlThatAnswered) {
  auto base = parse_url("https://h:8443/ossley/tessel/raw/master/tessel.hashroll?x#y");
  // The cases below dereference base, so the test has to stop here if it did not parse.
  ASSERT_TRUE(base);
  struct Case {
    std::string location;
    std::string text;
  };
  const std::vector<Case> cases{
      {"/x", "https://h:8443/x"},
      {"x", "https://h:8443/ossley/tessel/raw/master/x"},
      {"../x", "https://h:8443/ossley/tessel/raw/x"},
      {"\\x", "https://h:8443/x"},
      {"//other/y", "https://other/y"},
      {"\\\\other\\y", "https://other/y"},
      {"?q", "https://h:8443/ossley/tessel/raw/master/tessel.hashroll?q"},
      {"#f", "https://h:8443/ossley/tessel/raw/master/tessel.hashroll?x#f"},
      {"", "https://h:8443/ossley/tessel/raw/master/tessel.hashroll?x"},
      {"https:x", "https://h:8443/ossley/tessel/raw/master/x"},
      {"HTTPS://Other/Y", "https://other/Y"},
      {"http://h/x", "http://h/x"},
      {"ftp://h/x", "ftp:"},
      {"https://", ""},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.location, &*base);
    EXPECT_EQ(url ? url->text() : "", c.text) << c.location;
  }
}

TEST(Url, RequestFormDropsCredentialsAndFragment) {
  auto url = parse_url("https://user:pw@h:8443/a?b#c");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->text_for_request(), "https://h:8443/a?b");
  EXPECT_EQ(url->target(), "/a?b");
  // The first URL gives its port; the next has none and falls back to the default of https.
  EXPECT_EQ(url->effective_port(), 8443);
  EXPECT_EQ(parse_url("https://h/")->effective_port(), 443);
}

}  // namespace
}  // namespace tessel
