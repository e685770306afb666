/*
 * Fetches https URLs over a transport, following redirects itself and undoing gzip coding as the
 * body is read. get() loops until a reply is not a redirect it will follow, then wraps it in an
 * HttpResponse, whatever its status. Reads then pass from read() through read_piece(), which
 * decodes, to read_raw(), which checks the length. One time limit covers the requests of a get(),
 * while each later wait for body bytes has its own.
 */
#include "updater/http_client.h"

#include <algorithm>
#include <vector>

#include "report/failure.h"
#include "updater/url.h"
#ifdef TESSEL_TEST_ENDPOINTS
#include "updater/test_endpoints.h"
#endif

namespace tessel {

namespace {

using Clock = std::chrono::steady_clock;

// The redirect that brings the chain to this size fails, so nine are followed and the tenth is an
// error.
constexpr std::size_t max_chain = 10;

// Keeps the transport's error kind, so that a timeout can still be told from other failures.
ClientError error_of(const TransportError& error) {
  return ClientError::io(IoError::with_text(error.kind, error.text));
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Gives the first field of that name. The pointer leads into headers and is valid only as long as
// they are.
const std::string* header(const std::vector<HttpHeader>& headers, std::string_view name) {
  for (const auto& field : headers)
    if (same_name(field.name, name)) return &field.value;
  return nullptr;
}

// Whether any field of that name lists the coding gzip.
bool lists_gzip(const std::vector<HttpHeader>& headers, std::string_view name) {
  for (const auto& field : headers) {
    if (!same_name(field.name, name)) continue;
    std::string_view rest = field.value;
    // Takes one comma-separated token at a time: "deflate, GZIP" gives "deflate", then " GZIP",
    // which matches once trimmed because case is ignored.
    while (!rest.empty()) {
      auto comma = rest.find(',');
      std::string_view token = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
      while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
      if (same_name(token, "gzip")) return true;
    }
  }
  return false;
}

// A value that is not all digits counts as no length at all. So does one too large for stoull,
// which throws and is caught below.
std::optional<std::uint64_t> content_length(const std::vector<HttpHeader>& headers) {
  const std::string* value = header(headers, "Content-Length");
  if (!value || value->empty() || value->find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  try {
    return std::stoull(*value);
  } catch (...) {
    return std::nullopt;
  }
}

bool is_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

HttpResponse::HttpResponse(std::unique_ptr<TransportReply> reply) : reply_(std::move(reply)) {
  const auto& headers = reply_->headers();
  content_length_ = content_length(headers);
  bool coded = lists_gzip(headers, "Content-Encoding") || lists_gzip(headers, "Transfer-Encoding");
  // A body declared empty gets no decoder, which would otherwise report the missing gzip data as a
  // stream that ended too early.
  if (coded && content_length_ != std::uint64_t{0}) {
    decoder_.emplace();
    coded_ = std::make_unique<std::array<char, 8192>>();
  }
}

Expected<std::size_t, ClientError> HttpResponse::read_raw(std::span<char> buffer) {
  // Once the end has been seen the transport is not asked again; further reads give 0.
  if (raw_ended_) return std::size_t{0};
  auto got = reply_->read(buffer, client_timeout);
  if (!got) return Unexpected{error_of(got.error())};
  // Counts bytes as they arrive, before decoding, because Content-Length gives the coded size.
  received_ += *got;
  if (*got == 0) {
    raw_ended_ = true;
    // Some transports end a cut body quietly.
    if (content_length_ && received_ < *content_length_)
      return Unexpected{ClientError::io(
          IoError::with_text(ErrorKind::unexpected_eof, "the connection closed before the whole body arrived"))};
  }
  return *got;
}

Expected<std::size_t, ClientError> HttpResponse::read_piece(std::span<char> buffer) {
  if (!decoder_) return read_raw(buffer);
  // Nothing can be decoded into an empty buffer, so the loop below would never get a piece to
  // return.
  if (buffer.empty()) return std::size_t{0};
  for (;;) {
    if (decoder_->needs_input()) {
      auto got = read_raw(*coded_);
      if (!got) return Unexpected{got.error()};
      if (*got == 0) {
        if (!decoder_->ended())
          return Unexpected{
              ClientError::io(IoError::with_text(ErrorKind::unexpected_eof, "the gzip data ended too early"))};
        return std::size_t{0};
      }
      decoder_->give(std::span<const char>(coded_->data(), *got));
    }
    auto produced = decoder_->decode(buffer);
    if (!produced) return Unexpected{ClientError::io(produced.error())};
    // Coded bytes may yield no output yet, for instance when only the gzip header has arrived. The
    // loop then reads on, because a return of 0 means the end of the body.
    if (*produced > 0) return *produced;
  }
}

Expected<std::size_t, IoError> HttpResponse::read(std::span<char> buffer) {
  auto got = read_piece(buffer);
  if (!got) return Unexpected{got.error().as_read_error()};
  return *got;
}

std::string user_agent() { return "tessel-updater/" TESSEL_VERSION; }

Expected<HttpClient, ClientError> HttpClient::create() {
  TransportSettings settings;
  settings.user_agent = user_agent();
#ifdef TESSEL_TEST_ENDPOINTS
  settings.extra_root_file = test_trusted_root();
#endif
  auto transport = make_http_transport(settings);
  if (!transport) return Unexpected{error_of(transport.error())};
  return HttpClient(std::move(transport).value());
}

Expected<HttpResponse, ClientError> HttpClient::get(std::string_view url_text) {
  auto url = parse_url(url_text);
  if (!url || url->scheme != "https")
    return Unexpected{ClientError::io(IoError::with_text(ErrorKind::invalid_input, "not a valid https URL"))};
  // Set once, outside the loop, so a chain of slow redirects shares one limit instead of starting
  // it afresh at each step.
  auto deadline = Clock::now() + client_timeout;
  std::vector<std::string> chain;
  std::optional<std::string> referer;
  for (;;) {
    TransportRequest request{url->text_for_request(), url->host, url->effective_port(), url->target(), {}};
    request.headers.push_back({"Accept", "*/*"});
    request.headers.push_back({"Accept-Encoding", "gzip"});
    if (referer) request.headers.push_back({"Referer", *referer});
    auto left = std::chrono::duration_cast<Timeout>(deadline - Clock::now());
    if (left.count() <= 0) return Unexpected{ClientError::io(IoError::with_text(ErrorKind::timed_out, "timed out"))};
    auto reply = transport_->get(request, left);
    if (!reply) return Unexpected{error_of(reply.error())};
    if (is_redirect((*reply)->status())) {
      const std::string* location = header((*reply)->headers(), "Location");
      // The current URL is the base, so a relative Location such as "/r/2" stays on the same host.
      std::optional<Url> next = location ? parse_url(*location, &*url) : std::nullopt;
      // Only an https target is followed: anything else would hand the
      // download to a peer that no certificate vouches for. The redirect
      // is then itself the reply.
      if (next && next->scheme == "https") {
        // The current URL is added before the search, so a page that redirects to itself is caught
        // at once.
        chain.push_back(url->text());
        if (chain.size() == max_chain) return Unexpected{ClientError::too_many_redirects()};
        if (std::find(chain.begin(), chain.end(), next->text()) != chain.end())
          return Unexpected{ClientError::redirect_loop()};
        // Must be taken before url is replaced. The request form leaves out credentials and
        // fragment, so neither reaches the next server.
        referer = url->text_for_request();
        url = std::move(next);
        continue;
      }
    }
    return HttpResponse(std::move(reply).value());
  }
}

HttpClient set_up_client() { return check(HttpClient::create(), "Client failed to initialize"); }

}  // namespace tessel
