// One HTTPS exchange at a time over the system's own HTTP machinery (libcurl
// on POSIX, WinHTTP on Windows). The transport sends exactly the request it
// is given and hands back the raw reply: it follows no redirect, decodes no
// content coding, keeps no cookie and uses no proxy. Everything the updater
// decides about a reply is done once, above this layer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/os_error.h"

namespace tessel {

// Why an exchange failed: a kind and the short text that this layer gives it
// ("timed out" for every time-out).
struct TransportError {
  ErrorKind kind = ErrorKind::other;
  std::string text;
};

struct HttpHeader {
  std::string name;
  std::string value;
};

struct TransportSettings {
  // The User-Agent sent with every request.
  std::string user_agent;
  // A PEM file with one more root to trust besides the system's own; empty in
  // every build but the test build.
  std::string extra_root_file;
};

struct TransportRequest {
  std::string url;   // absolute https URL without user name, password or fragment
  std::string host;  // as in the URL: a name, an IPv4 address or a bracketed IPv6 address
  std::uint16_t port = 443;
  std::string target;  // path and query
  // Sent after the Host header, in this order; the User-Agent comes from the
  // settings.
  std::vector<HttpHeader> headers;
};

using Timeout = std::chrono::milliseconds;

class TransportReply {
 public:
  virtual ~TransportReply() = default;
  virtual std::uint16_t status() const = 0;
  // The reply's header fields in the order the server sent them.
  virtual const std::vector<HttpHeader>& headers() const = 0;
  // The next bytes of the body as sent (chunked framing removed, nothing
  // else decoded), at most buffer.size() of them: at least 1 while the body
  // goes on, 0 at its end. Waits at most timeout for the next byte.
  virtual Expected<std::size_t, TransportError> read(std::span<char> buffer, Timeout timeout) = 0;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Sends a GET and waits, at most timeout in all, for the head of its reply.
  virtual Expected<std::unique_ptr<TransportReply>, TransportError> get(const TransportRequest& request,
                                                                        Timeout timeout) = 0;
};

// TLS 1.2 at least (1.3 where the system offers it), the server's
// certificate checked against the system's roots and the URL's host name.
Expected<std::unique_ptr<HttpTransport>, TransportError> make_http_transport(const TransportSettings& settings);

}  // namespace tessel
