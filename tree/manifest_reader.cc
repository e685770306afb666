// The manifest reader is written by hand rather than taken from a JSON
// library because what it must do is narrower and more exact than what a
// library offers: it reads from a stream as the bytes arrive and keeps no
// copy of the text; it accepts only an object of string values (last
// duplicate wins); it stops at the first violation with one fixed message
// per kind of violation, names what stood where a string or the object had
// to be ("integer `1`", "sequence"), and reports the line and column at which
// it stopped; and a failed read of the stream becomes the I/O error's display
// form at line and column 0.

#include "tree/manifest_reader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/utf8.h"
#include "tree/manifest_number.h"

namespace tessel {

namespace {

constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view expected_value = "expected value";
constexpr std::string_view invalid_escape = "invalid escape";
constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
constexpr std::string_view invalid_code_point = "invalid unicode code point";

// What next() gives instead of a byte.
constexpr int end_of_stream = -1;
constexpr int read_failed = -2;

bool is_json_white_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One reading of one stream. Every step gives false once the reading has
// stopped, with the reason in error_.
class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source) {}

  Expected<HashManifest, ManifestReadError> read() {
    HashManifest manifest;
    if (!read_object(manifest)) return Unexpected{std::move(*error_)};
    return manifest;
  }

 private:
  bool read_object(HashManifest& manifest) {
    int c = skip_white_space();
    if (c < 0) return stop_at_end(c, eof_value);
    if (c != '{') return stop_at_other_value(c, "a map");
    c = skip_white_space();
    if (c < 0) return stop_at_end(c, eof_object);
    if (c != '}') {
      for (;;) {
        if (c != '"') return stop("key must be a string");
        std::string key;
        if (!read_exact_string(key)) return false;
        c = skip_white_space();
        if (c < 0) return stop_at_end(c, eof_object);
        if (c != ':') return stop("expected `:`");
        c = skip_white_space();
        if (c < 0) return stop_at_end(c, eof_value);
        if (c != '"') return stop_at_other_value(c, "a string");
        std::string value;
        if (!read_exact_string(value)) return false;
        manifest.insert_or_assign(std::move(key), std::move(value));
        c = skip_white_space();
        if (c < 0) return stop_at_end(c, eof_object);
        if (c == '}') break;
        if (c != ',') return stop("expected `,` or `}`");
        c = skip_white_space();
        if (c < 0) return stop_at_end(c, eof_value);
        if (c == '}') return stop("trailing comma");
      }
    }
    c = skip_white_space();
    if (c == read_failed) return false;
    if (c != end_of_stream) return stop("trailing characters");
    return true;
  }

  // A key or value, read through one reused buffer and then copied out at
  // its exact size: grown byte by byte, a 128-character digest would hold
  // room for 240, for every entry of the manifest.
  bool read_exact_string(std::string& out) {
    scratch_.clear();
    if (!read_string(scratch_)) return false;
    out = std::string(scratch_);  // a copy is made at its exact size
    return true;
  }

  // The string after its opening quotation mark, up to and with its closing
  // one, unescaped into out. Raw bytes are checked as UTF-8 as they come.
  bool read_string(std::string& out) {
    int continuation_bytes = 0;   // still due in the current UTF-8 sequence
    int low = 0x80, high = 0xBF;  // the range of the next continuation byte
    for (;;) {
      int c = next();
      if (c < 0) return stop_at_end(c, eof_string);
      if (continuation_bytes > 0) {
        if (c < low || c > high) return stop(invalid_code_point);
        out += static_cast<char>(c);
        --continuation_bytes;
        low = 0x80;
        high = 0xBF;
        continue;
      }
      if (c == '"') return true;
      if (c == '\\') {
        if (!read_escape(out)) return false;
        continue;
      }
      if (c < 0x20) return stop("control character (\\u0000-\\u001F) found while parsing a string");
      if (c < 0x80) {
        out += static_cast<char>(c);
        continue;
      }
      // A lead byte. Its limits on the next byte leave out overlong forms,
      // the UTF-16 surrogates and everything above U+10FFFF.
      if (c >= 0xC2 && c <= 0xDF) {
        continuation_bytes = 1;
      } else if (c >= 0xE0 && c <= 0xEF) {
        continuation_bytes = 2;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
      } else if (c >= 0xF0 && c <= 0xF4) {
        continuation_bytes = 3;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
      } else {
        return stop(invalid_code_point);
      }
      out += static_cast<char>(c);
    }
  }

  // The escape after a backslash inside a string.
  bool read_escape(std::string& out) {
    int c = next();
    if (c < 0) return stop_at_end(c, eof_string);
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += static_cast<char>(c);
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return stop(invalid_escape);
    }
    std::uint32_t code_point = 0;
    if (!read_hex4(code_point)) return false;
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) return stop(lone_surrogate);
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      // The first half of a pair: the second must follow at once.
      for (char expected : {'\\', 'u'}) {
        c = next();
        if (c < 0) return stop_at_end(c, eof_string);
        if (c != expected) return stop("unexpected end of hex escape");
      }
      std::uint32_t second = 0;
      if (!read_hex4(second)) return false;
      if (second < 0xDC00 || second > 0xDFFF) return stop(lone_surrogate);
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (second - 0xDC00);
    }
    append_utf8(out, code_point);
    return true;
  }

  bool read_hex4(std::uint32_t& value) {
    for (int i = 0; i < 4; ++i) {
      int c = next();
      if (c < 0) return stop_at_end(c, eof_string);
      int digit = hex_value(c);
      if (digit < 0) return stop(invalid_escape);
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  // A value that is not what must stand here (a string, or at the top the
  // object), beginning with the byte c: names it, reading it whole where its
  // name needs its text, and stops with "invalid type".
  bool stop_at_other_value(int c, std::string_view expected) {
    std::string found;
    switch (c) {
      case '{':
        found = "map";
        break;
      case '[':
        found = "sequence";
        break;
      case '"': {
        std::string text;
        if (!read_string(text)) return false;
        found = "string " + quoted_for_diagnostic(text);
        break;
      }
      case 'n':
        if (!read_literal("ull")) return false;
        found = "null";
        break;
      case 't':
        if (!read_literal("rue")) return false;
        found = "boolean `true`";
        break;
      case 'f':
        if (!read_literal("alse")) return false;
        found = "boolean `false`";
        break;
      default:
        if (c != '-' && !is_digit(c)) return stop(expected_value);
        if (!read_number(c, found)) return false;
        break;
    }
    return stop("invalid type: " + found + ", expected " + std::string(expected));
  }

  bool read_literal(std::string_view rest) {
    for (char expected : rest) {
      int c = next();
      if (c < 0) return stop_at_end(c, eof_value);
      if (c != expected) return stop(expected_value);
    }
    return true;
  }

  // A number beginning with the byte first; found gets its name. The byte
  // that ends it is read and left for the next step.
  bool read_number(int first, std::string& found) {
    std::string text(1, static_cast<char>(first));
    int c = first;
    if (first == '-') {
      if (!take_digit(text, c)) return false;
    }
    if (c != '0') {
      while (is_digit(c = next())) text += static_cast<char>(c);
    } else {
      c = next();
    }
    if (c == '.') {
      text += '.';
      if (!take_digit(text, c)) return false;
      while (is_digit(c = next())) text += static_cast<char>(c);
    }
    if (c == 'e' || c == 'E') {
      text += static_cast<char>(c);
      c = next();
      if (c == '+' || c == '-') {
        text += static_cast<char>(c);
      } else {
        put_back(c);
      }
      if (!take_digit(text, c)) return false;
      while (is_digit(c = next())) text += static_cast<char>(c);
    }
    if (c == read_failed) return false;
    put_back(c);
    found = number_found_text(text);
    return true;
  }

  // The digit that a number's grammar requires next.
  bool take_digit(std::string& text, int& c) {
    c = next();
    if (c < 0) return stop_at_end(c, eof_value);
    if (!is_digit(c)) return stop(expected_value);
    text += static_cast<char>(c);
    return true;
  }

  int skip_white_space() {
    int c;
    do c = next();
    while (is_json_white_space(c));
    return c;
  }

  // The next byte of the stream (counted in the position), end_of_stream, or
  // read_failed with the error set.
  int next() {
    if (put_back_ != none) return std::exchange(put_back_, none);
    if (start_ == end_ && !fill()) return error_ ? read_failed : end_of_stream;
    auto c = static_cast<unsigned char>(buffer_[start_++]);
    if (c == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
    return c;
  }

  // Hands c back to next() once more; its place stays counted.
  void put_back(int c) { put_back_ = c; }

  bool fill() {
    if (ended_) return false;
    for (;;) {
      auto count = source_.read(std::span<char>(buffer_));
      if (!count) {
        if (count.error().kind() == ErrorKind::interrupted) continue;
        error_ = ManifestReadError{count.error().display(), 0, 0};
        ended_ = true;
        return false;
      }
      if (*count == 0) {
        ended_ = true;
        return false;
      }
      start_ = 0;
      end_ = std::min(*count, buffer_.size());
      return true;
    }
  }

  bool stop(std::string_view message) {
    error_ = ManifestReadError{std::string(message), line_, column_};
    return false;
  }

  // Stops where the stream gave no byte: at its end with message, or after a
  // failed read with that read's error.
  bool stop_at_end(int c, std::string_view message) {
    if (c == read_failed) return false;
    return stop(message);
  }

  static constexpr int none = -3;

  ByteSource& source_;
  std::array<char, 4096> buffer_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  int put_back_ = none;
  std::uint64_t line_ = 1;
  std::uint64_t column_ = 0;
  std::optional<ManifestReadError> error_;
  std::string scratch_;  // see read_exact_string
};

}  // namespace

Expected<HashManifest, ManifestReadError> read_manifest(ByteSource& source) { return Reader(source).read(); }

}  // namespace tessel
