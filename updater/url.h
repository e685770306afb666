// URLs of the http and https schemes, parsed and resolved as web browsers do
// (the WHATWG URL Standard for its special schemes): a backslash counts as a
// slash, "." and ".." segments (also written with %2e) are resolved, and
// bytes that may not stand in a path, query or fragment are percent-encoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::string host;                   // lower case; IPv6 addresses in brackets
  std::optional<std::uint16_t> port;  // none: the scheme's default port
  std::string path;                   // begins with "/"
  std::optional<std::string> query;   // without "?"
  std::optional<std::string> fragment;

  // The scheme's default port where none is given (443 for https).
  std::uint16_t effective_port() const;
  // The whole URL in its normal form.
  std::string text() const;
  // The URL without user name, password and fragment: what a request names
  // and what a Referer shows.
  std::string text_for_request() const;
  // Path and query, as a request line carries them.
  std::string target() const;
};

// Parses input, a URL or (with a base) a reference relative to base. Gives
// nothing for a text that is no valid URL. A URL of another scheme than http
// or https comes back with its scheme alone set.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

// Appends text to out, each byte for which in_set holds written as "%" and
// two upper-case hexadecimal digits.
void append_percent_encoded(std::string& out, std::string_view text, bool (*in_set)(unsigned char));

}  // namespace tessel
