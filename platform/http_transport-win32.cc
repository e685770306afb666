// The transport on WinHTTP, in its synchronous mode: every call blocks under
// the time-outs set on the request. WinHTTP's own redirect following, proxy
// and cookie handling are switched off.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/http_transport.h"
#include "platform/win32_text.h"

namespace tessel {

namespace {

// WinHTTP gives no message texts for its own codes (and Wine none for the
// socket time-out), so the short descriptions are kept here.
TransportError error_of(DWORD code) {
  switch (code) {
    // The WinHTTP code and the socket code for a time-out share one result, so callers see the
    // same kind and text whichever layer gave up first.
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:
      return {ErrorKind::timed_out, "timed out"};
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return {ErrorKind::connection_refused, "could not connect to the server"};
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return {ErrorKind::other, "the server's name could not be resolved"};
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return {ErrorKind::connection_reset, "the connection to the server was reset"};
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return {ErrorKind::invalid_data, "the server's reply was not valid HTTP"};
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return {ErrorKind::other, "the server's certificate was not accepted"};
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return {ErrorKind::other, "no secure connection could be made (TLS handshake failed)"};
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return {ErrorKind::invalid_input, "the URL is not valid"};
    case ERROR_NOT_ENOUGH_MEMORY:
      return {ErrorKind::other, "out of memory"};
    default:
      // An unlisted code keeps its number in the text, since that is then the only trace of what
      // went wrong: code 5 gives "HTTP transport error 5".
      return {ErrorKind::other, "HTTP transport error " + std::to_string(code)};
  }
}

// Call this directly after the failing call: another Windows call on the same thread may overwrite
// the code. In a return statement it runs before the local handles are closed, so closing them
// cannot disturb it.
TransportError last_error() { return error_of(GetLastError()); }

// The error of a call that waited under timeout since start. A TLS handshake
// that runs into the time-out fails as a secure-channel error, so a failure
// that comes when the time is up counts as the time-out.
TransportError last_error(std::chrono::steady_clock::time_point start, Timeout timeout) {
  TransportError error = last_error();
  // With a timeout of 30,000 ms the limit is 29,800 ms: a failure after 29,850 ms is reported as a
  // time-out, one after 20,000 ms keeps its own error.
  if (std::chrono::steady_clock::now() - start >= timeout - std::chrono::milliseconds(200))
    return {ErrorKind::timed_out, "timed out"};
  return error;
}

// Sole owner of one WinHTTP handle, closed on destruction. It can be moved but not copied, because
// the declared move operations suppress the copy ones; null means that nothing is owned.
class Handle {
 public:
  explicit Handle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~Handle() {
    if (handle_) WinHttpCloseHandle(handle_);
  }
  // The source is left null, so its destructor closes nothing and the handle is closed once.
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  // The swap hands the old handle to other, whose destructor closes it later; moving an object
  // onto itself changes nothing.
  Handle& operator=(Handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// WinHTTP takes 0 as "no time limit", so the lower bound is 1: a timeout of 0 or less becomes 1
// ms. The upper bound is the largest int, and clamping in long long comes before the cast so that
// a huge timeout cannot wrap.
int milliseconds(Timeout timeout) { return static_cast<int>(std::clamp<long long>(timeout.count(), 1, 0x7fffffff)); }

// Splits the raw head into fields, in the order received and with repeated names kept as separate
// entries. For "HTTP/1.1 200 OK\r\nAge: 5\r\n\r\n" the first line break is at 15, so the first
// field runs from 17 to 23 and gives "Age" and "5"; the empty lines after it are skipped. An empty
// head has no line break and gives an empty list.
std::vector<HttpHeader> parse_headers(const std::wstring& raw) {
  std::vector<HttpHeader> headers;
  std::string text = narrow(raw);
  std::size_t start = text.find("\r\n");  // the status line comes first
  while (start != std::string::npos) {
    start += 2;
    std::size_t end = text.find("\r\n", start);
    std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
    // Must come before the continue below, or a skipped line would be looked at again for ever. At
    // the last line end is npos, which ends the loop.
    start = end;
    auto colon = line.find(':');
    if (line.empty() || colon == std::string_view::npos) continue;
    // Only the first colon separates name and value, so "Example: a:b" keeps "a:b" whole.
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // The views point into the local text, so the name and value are copied out before it goes
    // away.
    headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
  }
  return headers;
}

// A reply whose head has been read and whose body is still to be fetched through the request
// handle. It owns both handles, so the exchange stays open as long as the reply lives.
class WinHttpReply final : public TransportReply {
 public:
  WinHttpReply(Handle connection, Handle request, std::uint16_t status, std::vector<HttpHeader> headers)
      : connection_(std::move(connection)),
        request_(std::move(request)),
        status_(status),
        headers_(std::move(headers)) {}

  std::uint16_t status() const override { return status_; }
  const std::vector<HttpHeader>& headers() const override { return headers_; }

  Expected<std::size_t, TransportError> read(std::span<char> buffer, Timeout timeout) override {
    // An empty buffer gives the same 0 as the end of the body, so a caller that looks for the end
    // must pass room for at least one byte.
    if (buffer.empty()) return std::size_t{0};
    int wait = milliseconds(timeout);
    auto start = std::chrono::steady_clock::now();
    // Set anew on each call, because a read may come with another timeout than get() or the read
    // before it.
    WinHttpSetTimeouts(request_.get(), wait, wait, wait, wait);
    // WinHttpReadData waits for its whole buffer, so ask first how much has
    // arrived and read no more than that.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request_.get(), &available)) return Unexpected{last_error(start, timeout)};
    // Success with nothing available is how WinHTTP reports the end of the body.
    if (available == 0) return std::size_t{0};
    DWORD got = 0;
    // The minimum is taken in size_t, before the cast; it cannot exceed available and so fits a
    // DWORD. With 5000 bytes available, a buffer of 16384 asks for 5000 and one of 1000 asks for
    // 1000, leaving 4000 for later reads.
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), available));
    // These bytes have already arrived, so a failure here is not measured against the timeout.
    if (!WinHttpReadData(request_.get(), buffer.data(), wanted, &got)) return Unexpected{last_error()};
    return static_cast<std::size_t>(got);
  }

 private:
  // Declared before request_ so that it is destroyed after it: the request is closed first, then
  // the connection it was opened on.
  Handle connection_;
  Handle request_;
  std::uint16_t status_;
  std::vector<HttpHeader> headers_;
};

// Holds the one session that all its requests are opened from; each get() makes its own connection
// and request handles and passes them on to the reply.
class WinHttpTransport final : public HttpTransport {
 public:
  explicit WinHttpTransport(Handle session) : session_(std::move(session)) {}

  Expected<std::unique_ptr<TransportReply>, TransportError> get(const TransportRequest& request,
                                                                Timeout timeout) override {
    auto start = std::chrono::steady_clock::now();
    std::string host = request.host;
    // Takes the brackets off an IPv6 address: "[::1]" has 5 characters, and the 3 from position 1
    // give "::1". The size test makes sure that something is left between them.
    if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    // This only creates a handle; the server is first contacted in WinHttpSendRequest.
    Handle connection(WinHttpConnect(session_.get(), widen(host).c_str(), request.port, 0));
    if (!connection) return Unexpected{last_error()};
    // The request is always HTTPS. The two escape flags make WinHTTP send the path and query as
    // given instead of escaping them again.
    Handle call(
        WinHttpOpenRequest(connection.get(), L"GET", widen(request.target).c_str(), nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES,
                           WINHTTP_FLAG_SECURE | WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
    if (!call) return Unexpected{last_error()};
    DWORD feature = WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(call.get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
    int wait = milliseconds(timeout);
    WinHttpSetTimeouts(call.get(), wait, wait, wait, wait);
    // Without this the wait for the reply's head has no limit.
    DWORD head_wait = static_cast<DWORD>(wait);
    WinHttpSetOption(call.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head_wait, sizeof head_wait);

    std::wstring fields;
    for (const auto& header : request.headers) fields += widen(header.name + ": " + header.value + "\r\n");
    // Name lookup, connecting and the TLS handshake all happen inside this call, which is why its
    // failure is checked against the time elapsed.
    if (!WinHttpSendRequest(call.get(), fields.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : fields.c_str(),
                            static_cast<DWORD>(fields.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
      return Unexpected{last_error(start, timeout)};
    // Blocks until the reply's head is there; the header queries below work only after it has
    // succeeded.
    if (!WinHttpReceiveResponse(call.get(), nullptr)) return Unexpected{last_error(start, timeout)};

    DWORD status = 0;
    DWORD size = sizeof status;
    // The number flag makes WinHTTP write the status as a DWORD instead of text, so size must be
    // that of a DWORD.
    if (!WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
      return Unexpected{last_error()};
    DWORD bytes = 0;
    // With no buffer this call is meant to fail; it only stores the size needed, in bytes and with
    // the terminating null. The result is therefore ignored.
    WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes,
                        WINHTTP_NO_HEADER_INDEX);
    std::wstring raw(bytes / sizeof(wchar_t), L'\0');
    if (bytes > 0 && !WinHttpQueryHeaders(call.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                                          raw.data(), &bytes, WINHTTP_NO_HEADER_INDEX))
      return Unexpected{last_error()};
    // After the second call bytes no longer counts the terminating null, so this cuts it off: 200
    // bytes needed make room for 100 characters, 198 bytes written leave 99.
    raw.resize(bytes / sizeof(wchar_t));
    return std::unique_ptr<TransportReply>(std::make_unique<WinHttpReply>(
        std::move(connection), std::move(call), static_cast<std::uint16_t>(status), parse_headers(raw)));
  }

 private:
  Handle session_;
};

}  // namespace

Expected<std::unique_ptr<HttpTransport>, TransportError> make_http_transport(const TransportSettings& settings) {
  // The final 0 leaves out the asynchronous flag, which is what makes every later call on this
  // session block.
  Handle session(WinHttpOpen(widen(settings.user_agent).c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return Unexpected{last_error()};
  // Set on the session, so that each request opened from it inherits the policy.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy))
    return Unexpected{last_error()};
  // TLS 1.2, and 1.3 where this WinHTTP knows it; an older one refuses the
  // 1.3 flag, and then 1.2 alone is offered.
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols))
      return Unexpected{last_error()};
  }
  return std::unique_ptr<HttpTransport>(std::make_unique<WinHttpTransport>(std::move(session)));
}

}  // namespace tessel
