// The run's one HTTPS client and its replies. Above the system's transport it
// follows redirects (https targets only), asks for gzip and decodes it, and
// keeps the time-outs: 30 seconds for the head of the final reply, redirects
// included, and 30 seconds for each read of a body.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/http_transport.h"
#include "tree/manifest_source.h"
#include "updater/client_error.h"
#include "updater/gzip_decoder.h"

namespace tessel {

inline constexpr std::chrono::seconds client_timeout{30};

// A reply whose head has arrived. Its body is read in pieces; dropping the
// reply without reading the body releases it.
class HttpResponse final : public ByteSource {
 public:
  explicit HttpResponse(std::unique_ptr<TransportReply> reply);

  std::uint16_t status() const { return reply_->status(); }

  // The next piece of the decoded body, at most buffer.size() bytes, into
  // the start of buffer: its length, 0 once the body has ended, or the error
  // of a failed read (a broken connection, a body shorter than announced,
  // gzip data that cannot be decoded, 30 seconds without a byte).
  Expected<std::size_t, ClientError> read_piece(std::span<char> buffer);

  // The same as a byte source: a failed read is an I/O error of kind Other
  // whose own value is the client error.
  Expected<std::size_t, IoError> read(std::span<char> buffer) override;

 private:
  Expected<std::size_t, ClientError> read_raw(std::span<char> buffer);

  std::unique_ptr<TransportReply> reply_;
  std::optional<std::uint64_t> content_length_;
  std::uint64_t received_ = 0;
  std::optional<GzipDecoder> decoder_;
  std::unique_ptr<std::array<char, 8192>> coded_;
  bool raw_ended_ = false;
};

class HttpClient {
 public:
  // The client with its fixed settings, or the error of the set-up.
  static Expected<HttpClient, ClientError> create();

  // GET of url (parsed as browsers do), waiting for the head of the final
  // reply: redirects of status 301, 302, 303, 307 and 308 to an https URL
  // are followed, at most 9 of them, each with a Referer.
  Expected<HttpResponse, ClientError> get(std::string_view url);

 private:
  explicit HttpClient(std::unique_ptr<HttpTransport> transport) : transport_(std::move(transport)) {}
  std::unique_ptr<HttpTransport> transport_;
};

// The client set-up of a run: the client, or the end of the run with "Client
// failed to initialize" and the error's diagnostic form.
HttpClient set_up_client();

// The product token sent as User-Agent.
std::string user_agent();

}  // namespace tessel
