/*
 * Builds I/O error values in four shapes and turns them into their texts. A single table ties each
 * kind to its name and description, and both the public lookups and the error's own texts go
 * through it. An error of the system stores only its code and the kind derived from it; the
 * system's message is fetched each time a text is made. Text of the error's own is quoted and
 * escaped in the diagnostic form, while a nested error's diagnostic form goes in as it stands.
 */
#include "platform/io_error.h"

#include <array>
#include <cstdio>

namespace tessel {

namespace {

// The views refer to string literals, so what kind_name() and kind_description() return stays
// valid for the whole run.
struct KindText {
  ErrorKind kind;
  std::string_view name;
  std::string_view description;
};

// Lookup is by kind, not by position, so the rows need not follow the enum. The one fixed place is
// index 16, which text_of() falls back on and which must stay the row for other.
constexpr std::array<KindText, 18> kind_texts{{
    {ErrorKind::not_found, "NotFound", "entity not found"},
    {ErrorKind::permission_denied, "PermissionDenied", "permission denied"},
    {ErrorKind::connection_refused, "ConnectionRefused", "connection refused"},
    {ErrorKind::connection_reset, "ConnectionReset", "connection reset"},
    {ErrorKind::connection_aborted, "ConnectionAborted", "connection aborted"},
    {ErrorKind::not_connected, "NotConnected", "not connected"},
    {ErrorKind::addr_in_use, "AddrInUse", "address in use"},
    {ErrorKind::addr_not_available, "AddrNotAvailable", "address not available"},
    {ErrorKind::broken_pipe, "BrokenPipe", "broken pipe"},
    {ErrorKind::already_exists, "AlreadyExists", "entity already exists"},
    {ErrorKind::would_block, "WouldBlock", "operation would block"},
    {ErrorKind::invalid_input, "InvalidInput", "invalid input parameter"},
    {ErrorKind::invalid_data, "InvalidData", "invalid data"},
    {ErrorKind::timed_out, "TimedOut", "timed out"},
    {ErrorKind::write_zero, "WriteZero", "write zero"},
    {ErrorKind::interrupted, "Interrupted", "operation interrupted"},
    {ErrorKind::other, "Other", "other os error"},
    {ErrorKind::unexpected_eof, "UnexpectedEof", "unexpected end of file"},
}};

const KindText& text_of(ErrorKind kind) {
  for (const auto& entry : kind_texts)
    if (entry.kind == kind) return entry;
  return kind_texts[16];
}

}  // namespace

std::string_view kind_name(ErrorKind kind) { return text_of(kind).name; }
std::string_view kind_description(ErrorKind kind) { return text_of(kind).description; }

IoError IoError::from_os(OsError error) {
  return IoError(Shape::os, error.code, kind_of_os_error(error.code), {}, {});
}
// Call it before anything else that could change the thread's last error code.
IoError IoError::last_os() { return from_os(last_os_error()); }
IoError IoError::of_kind(ErrorKind kind) { return IoError(Shape::kind, 0, kind, {}, {}); }
IoError IoError::with_text(ErrorKind kind, std::string text) {
  return IoError(Shape::custom, 0, kind, std::move(text), {});
}
// The diagnostic form is kept in text_, the same member that holds the own text of with_text();
// only the shape tells the two apart.
IoError IoError::wrapping(ErrorKind kind, std::string inner_diagnostic, std::string inner_display) {
  return IoError(Shape::custom_error, 0, kind, std::move(inner_diagnostic), std::move(inner_display));
}

std::string IoError::short_description() const {
  switch (shape_) {
    case Shape::os:
    case Shape::kind:
      return std::string(kind_description(kind_));
    case Shape::custom:
      return text_;
    case Shape::custom_error:
      return inner_display_;
  }
  // The switch returns for each of the four shapes; this line only gives the function an end on
  // every path.
  return {};
}

// Only an error of the system differs from its short description: code 2 with the message "No such
// file or directory" gives "No such file or directory (os error 2)".
std::string IoError::display() const {
  if (shape_ == Shape::os) return os_error_message(code_) + " (os error " + std::to_string(code_) + ")";
  return short_description();
}

std::string IoError::diagnostic() const {
  switch (shape_) {
    case Shape::os:
      return "Os { code: " + std::to_string(code_) + ", kind: " + std::string(kind_name(kind_)) +
             ", message: " + quoted_for_diagnostic(os_error_message(code_)) + " }";
    case Shape::kind:
      return "Kind(" + std::string(kind_name(kind_)) + ")";
    case Shape::custom:
      return "Custom { kind: " + std::string(kind_name(kind_)) + ", error: " + quoted_for_diagnostic(text_) + " }";
    case Shape::custom_error:
      // Not quoted, unlike the case above: text_ already is a diagnostic form here, and quoting
      // would escape it a second time.
      return "Custom { kind: " + std::string(kind_name(kind_)) + ", error: " + text_ + " }";
  }
  return {};
}

std::string quoted_for_diagnostic(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // As unsigned, bytes from 0x80 up compare as 128 to 255 instead of turning negative where char
    // is signed.
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        // Goes on with the for loop, past the code after the switch; only the default case gets
        // there.
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    unsigned code = c;
    // U+0080 to U+009F, the second set of control characters, in UTF-8.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      code = static_cast<unsigned char>(text[++i]);
    } else if (c >= 0x20 && c != 0x7F) {
      // Bytes of other multi-byte characters pass through one by one, so C3 A9 stays as it is.
      out += static_cast<char>(c);
      continue;
    }
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\u{%x}", code);
    out += escape;
  }
  out += '"';
  return out;
}

}  // namespace tessel
