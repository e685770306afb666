/*
 * Compares status codes, client errors and repository URLs with the exact text that messages and
 * requests show for them. The tests start no server and share no state. They pin the wording
 * itself, so a changed phrase or escape fails here even when the program's logic is unchanged.
 */
#include "updater/http_status.h"

#include <gtest/gtest.h>

#include "updater/client_error.h"
#include "updater/repository.h"

namespace tessel {
namespace {

TEST(HttpStatus, TextsAndSuccess) {
  struct Case {
    std::uint16_t status;
    std::string text;
    bool success;
  };
  // Success depends on the range alone, not on a known phrase: 250 has none and still succeeds.
  // The pairs 199 and 200, and 299 and 300, hold both edges of the range.
  const std::vector<Case> cases{
      {100, "100 Continue", false},
      {199, "199 <unknown status code>", false},
      {200, "200 OK", true},
      {226, "226 IM Used", true},
      {250, "250 <unknown status code>", true},
      {299, "299 <unknown status code>", true},
      {300, "300 Multiple Choices", false},
      {302, "302 Found", false},
      {306, "306 <unknown status code>", false},
      {404, "404 Not Found", false},
      {418, "418 I'm a teapot", false},
      {425, "425 <unknown status code>", false},
      {509, "509 <unknown status code>", false},
      {511, "511 Network Authentication Required", false},
      {599, "599 <unknown status code>", false},
      {0, "0 <unknown status code>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_text(c.status), c.text);
    EXPECT_EQ(status_is_success(c.status), c.success) << c.status;
  }
}

TEST(ClientError, DisplayAndDiagnosticForms) {
  struct Case {
    ClientError error;
    std::string display;
    std::string diagnostic;
  };
  // In the JSON row the numbers 1 and 9 are the line and the column, and both forms show them.
  const std::vector<Case> cases{
      {ClientError::io(IoError::with_text(ErrorKind::timed_out, "timed out")), "timed out",
       "Error { kind: Io(Custom { kind: TimedOut, error: \"timed out\" }), url: None }"},
      {ClientError::too_many_redirects(), "Too many redirects", "Error { kind: TooManyRedirects, url: None }"},
      {ClientError::redirect_loop(), "Infinite redirect loop", "Error { kind: RedirectLoop, url: None }"},
      {ClientError::json(ManifestReadError{"trailing comma", 1, 9}), "trailing comma at line 1 column 9",
       "Error { kind: Json(Error(\"trailing comma\", line: 1, column: 9)), url: None }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.diagnostic(), c.diagnostic);
  }
  // A failed body read reaches the reader as an I/O error of kind Other that
  // carries the client error.
  IoError read = ClientError::io(IoError::with_text(ErrorKind::timed_out, "timed out")).as_read_error();
  // Wrapping leaves the display form as it was; only the diagnostic form shows the extra layer.
  EXPECT_EQ(read.display(), "timed out");
  EXPECT_EQ(read.diagnostic(),
            "Custom { kind: Other, error: Error { kind: Io(Custom { kind: TimedOut, error: \"timed out\" }), url: "
            "None } }");
}

TEST(Repository, UrlsBelowTheOrigin) {
  std::string origin = repository_origin();
  // rfind with start 0 can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(origin.rfind("https://", 0), 0u);
  EXPECT_EQ(manifest_url(), origin + "/ossley/tessel/raw/master/tessel.hashroll");
  EXPECT_EQ(file_url(""), origin + "/ossley/tessel/raw/master/tessel/");
  // Escaping works byte by byte, so the two bytes of one accented letter give "%C3%A9". "%41", the
  // backslash and the dot pass through unchanged; file_url resolves no path segments.
  EXPECT_EQ(file_url("a b/#?{}<>\"`\x7F\x01/\xC3\xA9%41\\./x"),
            origin + "/ossley/tessel/raw/master/tessel/a%20b/%23%3F%7B%7D%3C%3E%22%60%7F%01/%C3%A9%41\\./x");
}

}  // namespace
}  // namespace tessel
