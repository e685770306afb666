// The transport on libcurl. The multi interface lets the caller pull the body
// piece by piece: curl is driven only while a read waits for bytes, and the
// transfer is paused while the bytes already received are not taken.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/http_transport.h"

namespace tessel {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes held for the reader before the transfer is paused.
constexpr std::size_t pause_threshold = 64 * 1024;

// Shared by the deadline check in drive and by curl's own timeout in finish_error, so both look
// the same to the caller.
TransportError timed_out() { return {ErrorKind::timed_out, "timed out"}; }

// Maps curl's result to the kinds callers act on; codes without a case of their own, such as
// certificate failures, become other.
ErrorKind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return ErrorKind::timed_out;
    case CURLE_COULDNT_CONNECT:
      return ErrorKind::connection_refused;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return ErrorKind::connection_reset;
    case CURLE_PARTIAL_FILE:
      return ErrorKind::unexpected_eof;
    default:
      return ErrorKind::other;
  }
}

class CurlReply;

// One transfer on the client's multi handle.
class CurlReply final : public TransportReply {
 public:
  // Takes over easy and headers, but only borrows multi. Curl keeps the addresses of this object
  // and of error_text_, so the object must stay where it is until the handle is cleaned up. Adding
  // the handle sends nothing yet; work begins with the first drive.
  CurlReply(CURLM* multi, CURL* easy, curl_slist* headers) : multi_(multi), easy_(easy), request_headers_(headers) {
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_text_);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlReply::on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlReply::on_body);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_multi_add_handle(multi_, easy_);
  }
  ~CurlReply() override {
    // The handle must leave the multi handle before it is cleaned up, and the header list goes
    // last because curl uses it without copying it. This also ends a transfer that is still
    // running. It needs multi_, so a reply must be destroyed before its transport.
    curl_multi_remove_handle(multi_, easy_);
    curl_easy_cleanup(easy_);
    curl_slist_free_all(request_headers_);
  }
  CurlReply(const CurlReply&) = delete;
  CurlReply& operator=(const CurlReply&) = delete;

  std::uint16_t status() const override { return status_; }
  const std::vector<HttpHeader>& headers() const override { return headers_; }

  // Drives the transfer until the head of the reply is complete.
  Expected<void, TransportError> wait_for_head(Timeout timeout) {
    auto deadline = Clock::now() + timeout;
    while (!head_done_) {
      // drive may return success after a mere wait, with nothing ready, so the condition is tested
      // again each round.
      if (auto step = drive(deadline, [this] { return head_done_; }); !step) return Unexpected{step.error()};
      if (done_ && !head_done_) return Unexpected{finish_error("the server closed the connection without a reply")};
    }
    return {};
  }

  // Returns what is already held, up to the buffer's size, and drives the transfer only when
  // nothing is. Bytes received before a failure are handed out first; the error follows once they
  // are used up. A return of 0 for a buffer that is not empty means the body is complete.
  Expected<std::size_t, TransportError> read(std::span<char> buffer, Timeout timeout) override {
    if (buffer.empty()) return std::size_t{0};
    auto deadline = Clock::now() + timeout;
    while (held_.size() == read_at_) {
      // Emptied before resuming, so that on_body finds room and does not pause again at once.
      held_.clear();
      read_at_ = 0;
      if (paused_) {
        paused_ = false;
        curl_easy_pause(easy_, CURLPAUSE_CONT);
        // Resuming may call on_body straight away with the piece curl held back, so the loop looks
        // at held_ again before it waits for the network.
        continue;
      }
      if (done_) {
        if (result_ != CURLE_OK) return Unexpected{finish_error({})};
        return std::size_t{0};
      }
      if (auto step = drive(deadline, [this] { return read_at_ < held_.size(); }); !step)
        return Unexpected{step.error()};
    }
    // With 10 bytes held and a buffer of 4, successive reads give 4, 4 and 2; read_at_ moves along
    // so the rest need not be shifted.
    std::size_t count = std::min(buffer.size(), held_.size() - read_at_);
    std::memcpy(buffer.data(), held_.data() + read_at_, count);
    read_at_ += count;
    return count;
  }

 private:
  // One round of work on the transfer; unless that made it ready (or
  // ended it), a wait of at most until deadline for the network.
  template <class Ready>
  Expected<void, TransportError> drive(Clock::time_point deadline, Ready ready) {
    int running = 0;
    // The header and body callbacks run inside this call, on the caller's thread, so the state
    // they share with read needs no lock.
    if (curl_multi_perform(multi_, &running) != CURLM_OK)
      return Unexpected{TransportError{ErrorKind::other, "transfer failed"}};
    collect_messages();
    if (done_ || ready()) return {};
    // Checked after a round of work, so even a zero timeout gets one attempt. The cast drops
    // fractions, so less than a millisecond left counts as timed out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Unexpected{timed_out()};
    int signalled = 0;
    // Waits at most a second at a time, and less near the deadline: 2500 ms left waits up to 1000,
    // 300 left up to 300. The caller's loop then goes round again.
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<long long>(left, 1000)), &signalled);
    return {};
  }

  void collect_messages() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
        done_ = true;
        result_ = message->data.result;
      }
    }
  }

  // Turns the end of the transfer into an error. fallback is used only when curl reports success,
  // that is, when the transfer ended cleanly but without a full head. Otherwise curl's detailed
  // message is preferred, and its general text for the code stands in when there is none.
  TransportError finish_error(const std::string& fallback) const {
    if (result_ == CURLE_OK) return {ErrorKind::unexpected_eof, fallback};
    std::string text = error_text_[0] ? std::string(error_text_) : std::string(curl_easy_strerror(result_));
    if (result_ == CURLE_OPERATION_TIMEDOUT) return timed_out();
    return {kind_of(result_), text};
  }

  // Curl calls this once per header line, including the status line and the blank line that ends a
  // head. The line is not null-terminated, so its length comes from size and count.
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self_pointer) {
    auto* self = static_cast<CurlReply*>(self_pointer);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      // A new head (after an interim 1xx reply) replaces the one before.
      self->headers_.clear();
      auto space = line.find(' ');
      self->status_ = 0;
      // Reads up to three digits after the first space: in "HTTP/1.1 200 OK" the space is at 8,
      // and positions 9 to 11 build 2, 20, 200. Without a space the status stays 0.
      for (std::size_t i = space + 1; space != std::string_view::npos && i < line.size() && i < space + 4; ++i)
        if (line[i] >= '0' && line[i] <= '9')
          self->status_ = static_cast<std::uint16_t>(self->status_ * 10 + (line[i] - '0'));
    } else if (line.empty()) {
      // The blank line after an interim reply such as 100 does not finish the head; waiting goes
      // on for the final one.
      if (self->status_ >= 200) self->head_done_ = true;
    } else if (line.front() == ' ' || line.front() == '\t') {
      // An obsolete folded line continues the previous field.
      if (!self->headers_.empty()) self->headers_.back().value.append(" ").append(line.substr(1));
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      // The name keeps the case the server sent, and repeated fields stay separate entries in
      // order of arrival.
      self->headers_.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
    // Any other count would make curl abort the transfer.
    return size * count;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self_pointer) {
    auto* self = static_cast<CurlReply*>(self_pointer);
    // The limit is tested before the piece is added, so held_ can pass it by one piece: with
    // 65,535 bytes unread, a piece of 16,384 is still taken, and the next one pauses.
    if (self->held_.size() - self->read_at_ >= pause_threshold) {
      self->paused_ = true;
      // Curl keeps the refused piece and delivers it again after the resume in read, so nothing is
      // appended here.
      return CURL_WRITEFUNC_PAUSE;
    }
    self->held_.append(data, size * count);
    return size * count;
  }

  CURLM* multi_;
  CURL* easy_;
  curl_slist* request_headers_;
  char error_text_[CURL_ERROR_SIZE] = {};
  std::uint16_t status_ = 0;
  std::vector<HttpHeader> headers_;
  bool head_done_ = false;
  bool done_ = false;
  bool paused_ = false;
  CURLcode result_ = CURLE_OK;
  std::string held_;
  // Where the unread part of held_ begins; it never passes held_.size(), and both go back to zero
  // together.
  std::size_t read_at_ = 0;
};

// Owns the multi handle that its replies run on. The handle outlasts single requests, which lets
// curl reuse connections between them.
class CurlTransport final : public HttpTransport {
 public:
  CurlTransport(CURLM* multi, TransportSettings settings) : multi_(multi), settings_(std::move(settings)) {}
  ~CurlTransport() override { curl_multi_cleanup(multi_); }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  Expected<std::unique_ptr<TransportReply>, TransportError> get(const TransportRequest& request,
                                                                Timeout timeout) override {
    CURL* easy = curl_easy_init();
    if (!easy) return Unexpected{TransportError{ErrorKind::other, "cannot start a transfer"}};
    curl_slist* headers = nullptr;
    // The header list replaces curl's own Accept; curl adds no other field.
    for (const auto& header : request.headers)
      headers = curl_slist_append(headers, (header.name + ": " + header.value).c_str());
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Keeps curl from folding "/../" and "/./" out of the path, so the server sees the URL as
    // given.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings_.user_agent.c_str());
    // A redirect comes back as an ordinary reply with its 3xx status, for the caller to handle.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // The body's codings are decoded above this layer.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // No proxy, whatever the environment says.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Stops curl from using signals for its timeouts, which would not suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Zero would select curl's own default connect timeout, so the value is raised to at least 1
    // ms.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(timeout.count(), 1)));
#ifdef TESSEL_TEST_ENDPOINTS
    // The test build's extra root, next to the system's folder of roots.
    if (!settings_.extra_root_file.empty()) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.extra_root_file.c_str());
      curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
#endif
    // From here the reply owns easy and headers, so the early return below releases both through
    // its destructor.
    auto reply = std::make_unique<CurlReply>(multi_, easy, headers);
    if (auto head = reply->wait_for_head(timeout); !head) return Unexpected{head.error()};
    return std::unique_ptr<TransportReply>(std::move(reply));
  }

 private:
  CURLM* multi_;
  TransportSettings settings_;
};

}  // namespace

Expected<std::unique_ptr<HttpTransport>, TransportError> make_http_transport(const TransportSettings& settings) {
  // A static local runs curl's global setup once, even with several threads calling. The result is
  // kept, so a failed setup is reported again on later calls and not retried.
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return Unexpected{TransportError{kind_of(global), curl_easy_strerror(global)}};
  CURLM* multi = curl_multi_init();
  if (!multi) return Unexpected{TransportError{ErrorKind::other, "cannot create the transfer machinery"}};
  return std::unique_ptr<HttpTransport>(std::make_unique<CurlTransport>(multi, settings));
}

}  // namespace tessel
