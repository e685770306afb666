/*
 * Turns a text into a Url and writes a Url back out as text. parse_url trims the input, looks for
 * a scheme and picks an entry of Parser: authority_and_rest where a host must follow, relative
 * where a base fills the gaps. Both end in path_and_rest, or in rest where a reference keeps the
 * base path, and they fill the one Url that parse_url owns. The scheme has to be set before an
 * authority is parsed, since it decides which port is the default. A step that fails may leave
 * that Url half filled, and parse_url then returns nothing in its place.
 */
#include "updater/url.h"

#include <cstdio>
#include <vector>

namespace tessel {

namespace {

bool is_c0_or_space(unsigned char c) { return c <= 0x20; }
bool is_slash(char c) { return c == '/' || c == '\\'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Bytes from 0x7F up belong to the set too, so UTF-8 text is encoded byte by byte: 0xC3 0xA9
// becomes %C3%A9. "%" is in none of the sets built on this one, which leaves escapes already in
// the text as they are.
bool in_c0_set(unsigned char c) { return c < 0x20 || c > 0x7E; }
bool in_fragment_set(unsigned char c) {
  return in_c0_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(unsigned char c) {
  return in_c0_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
}
bool in_path_set(unsigned char c) { return in_fragment_set(c) || c == '#' || c == '?' || c == '{' || c == '}'; }
bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
         c == '|';
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hexadecimal digits after it is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool is_double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  std::string l;
  for (char c : s) l += lower(c);
  return l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// A number of an IPv4 address part: decimal, octal (leading 0) or hex (0x).
std::optional<unsigned long long> ipv4_number(std::string_view part) {
  // A lone "0" stays decimal, "010" is octal 8, and "0x" leaves no digits and so gives 0.
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && lower(part[1]) == 'x') {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  unsigned long long value = 0;
  for (char c : part) {
    int digit = hex_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Stopping here keeps value from wrapping on long input. The number returned is above the
    // limit even of a one-part address, so parse_ipv4 refuses it.
    if (value > 0xFFFFFFFFull) return 0x100000000ull;  // too large; caught below
  }
  return value;
}

bool ends_in_number(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t dot; (dot = host.find('.', start)) != std::string_view::npos; start = dot + 1)
    parts.push_back(host.substr(start, dot - start));
  parts.push_back(host.substr(start));
  // One trailing dot is ignored, so "127.0.0.1." still ends in a number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // Digits alone are enough, even where ipv4_number refuses them: "1.09" is not valid octal, but
  // it counts as numeric here, so parse_ipv4 rejects it and it is not kept as a name.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return ipv4_number(last).has_value() && !last.empty();
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t dot; (dot = host.find('.', start)) != std::string_view::npos; start = dot + 1)
    parts.push_back(host.substr(start, dot - start));
  parts.push_back(host.substr(start));
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<unsigned long long> numbers;
  for (auto part : parts) {
    if (part.empty()) return std::nullopt;
    auto number = ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last number fills all bytes the earlier ones leave, 5 - n of them for n parts. For "127.1"
  // the limit is 1 << 24, so 1 passes, and adding 127 << 24 gives 127.0.0.1.
  unsigned long long limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  unsigned long long address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::optional<std::string> parse_host(std::string_view input) {
  if (input.empty()) return std::nullopt;
  if (input.front() == '[') {
    // The shortest form accepted has one character between the brackets.
    if (input.size() < 3 || input.back() != ']') return std::nullopt;
    std::string host = "[";
    for (char c : input.substr(1, input.size() - 2)) {
      if (hex_value(c) < 0 && c != ':' && c != '.') return std::nullopt;
      host += lower(c);
    }
    return host + "]";
  }
  std::string host;
  // Decoding comes before the checks, so an escaped delimiter is judged like a plain one: "a%2Fb"
  // becomes "a/b" and is refused.
  for (char c : percent_decoded(input)) {
    auto u = static_cast<unsigned char>(c);
    // Names beyond ASCII would need IDNA processing, which is not done here.
    if (u < 0x21 || u >= 0x7F) return std::nullopt;
    if (std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos) return std::nullopt;
    host += lower(c);
  }
  if (ends_in_number(host)) return parse_ipv4(host);
  return host;
}

std::uint16_t default_port(std::string_view scheme) { return scheme == "http" ? 80 : 443; }

class Parser {
 public:
  explicit Parser(Url& url) : url_(url) {}

  // Path segments, then query and fragment, from text that begins with the
  // path (or is empty).
  void path_and_rest(std::string_view text, std::vector<std::string> segments, bool skip_first_slash) {
    // The segments passed in are the base's folders for a relative reference; ".." in text can
    // remove them.
    segments_ = std::move(segments);
    std::size_t i = 0;
    if (skip_first_slash && i < text.size() && is_slash(text[i])) ++i;
    std::string buffer;
    for (;; ++i) {
      bool end = i == text.size() || text[i] == '?' || text[i] == '#';
      if (end || is_slash(text[i])) {
        if (is_double_dot(buffer)) {
          // At the root there is nothing to remove, so "/.." stays "/".
          if (!segments_.empty()) segments_.pop_back();
          // A dot segment at the end names a folder, and the empty segment keeps its closing
          // slash: "/a/b/.." becomes "/a/", not "/a".
          if (end) segments_.emplace_back();
        } else if (is_single_dot(buffer)) {
          if (end) segments_.emplace_back();
        } else {
          // Empty segments are kept, so "/a//b" survives, and an empty text yields the single
          // empty segment that makes the path "/".
          segments_.push_back(buffer);
        }
        buffer.clear();
        if (end) break;
      } else {
        append_percent_encoded(buffer, text.substr(i, 1), in_path_set);
      }
    }
    url_.path.clear();
    for (const auto& segment : segments_) url_.path += "/" + segment;
    if (url_.path.empty()) url_.path = "/";
    // Here i is at the "?" or "#" that ended the path, or at the end of text.
    rest(text.substr(i));
  }

  // "?query#fragment", either part optional.
  void rest(std::string_view text) {
    if (!text.empty() && text.front() == '?') {
      std::size_t hash = text.find('#');
      std::string query;
      append_percent_encoded(query, text.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1),
                             in_query_set);
      // A bare "?" sets an empty query, which target() writes back as "?"; that differs from
      // having no query.
      url_.query = query;
      text = hash == std::string_view::npos ? std::string_view{} : text.substr(hash);
    }
    if (!text.empty() && text.front() == '#') {
      std::string fragment;
      append_percent_encoded(fragment, text.substr(1), in_fragment_set);
      url_.fragment = fragment;
    }
  }

  bool authority_and_rest(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && is_slash(text[start])) ++start;
    text.remove_prefix(start);
    std::size_t end = 0;
    while (end < text.size() && !is_slash(text[end]) && text[end] != '?' && text[end] != '#') ++end;
    std::string_view authority = text.substr(0, end);
    if (authority.empty()) return false;
    // The last "@" ends the user info, so "a@b@h" has the user name a%40b. Within it the first ":"
    // begins the password.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      auto colon = userinfo.find(':');
      append_percent_encoded(url_.username, userinfo.substr(0, colon), in_userinfo_set);
      if (colon != std::string_view::npos)
        append_percent_encoded(url_.password, userinfo.substr(colon + 1), in_userinfo_set);
      authority.remove_prefix(at + 1);
    }
    if (authority.empty()) return false;
    std::string_view host_text = authority;
    std::string_view port_text;
    // In a bracketed address the search for the port's ":" starts at "]", or the colons of
    // "[::1]:8443" would be taken for it. Without a closing bracket the URL is invalid.
    std::size_t colon = authority.front() == '[' ? authority.find(']') : 0;
    if (colon == std::string_view::npos) return false;
    colon = authority.find(':', colon);
    if (colon != std::string_view::npos) {
      host_text = authority.substr(0, colon);
      port_text = authority.substr(colon + 1);
    }
    auto host = parse_host(host_text);
    if (!host) return false;
    url_.host = *host;
    if (!port_text.empty()) {
      unsigned long value = 0;
      for (char c : port_text) {
        if (!is_digit(c)) return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Checking after each digit keeps value small however many digits follow.
        if (value > 65535) return false;
      }
      if (value != default_port(url_.scheme)) url_.port = static_cast<std::uint16_t>(value);
    }
    path_and_rest(text.substr(end), {}, true);
    return true;
  }

  bool relative(std::string_view text, const Url& base) {
    url_.scheme = base.scheme;
    // A reference such as "//other/y" names its own host, so it leaves before the base's user
    // name, password and port are copied.
    if (text.size() >= 2 && is_slash(text[0]) && is_slash(text[1])) return authority_and_rest(text);
    url_.username = base.username;
    url_.password = base.password;
    url_.host = base.host;
    url_.port = base.port;
    if (!text.empty() && is_slash(text[0])) {
      path_and_rest(text, {}, true);
      return true;
    }
    if (text.empty() || text[0] == '?' || text[0] == '#') {
      url_.path = base.path;
      // "?q" replaces the base's query, while "#f" and an empty reference keep it. The base's
      // fragment is not carried over.
      if (text.empty() || text[0] == '#') url_.query = base.query;
      rest(text);
      return true;
    }
    // Resolve against the base path without its last segment.
    std::vector<std::string> segments;
    // Only parts followed by a slash are collected: "/a/b/c" gives a and b, and the reference "x"
    // then resolves to "/a/b/x".
    std::string_view path = base.path;
    if (!path.empty()) path.remove_prefix(1);
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string_view::npos; start = slash + 1)
      segments.emplace_back(path.substr(start, slash - start));
    path_and_rest(text, std::move(segments), false);
    return true;
  }

 private:
  Url& url_;
  std::vector<std::string> segments_;
};

}  // namespace

std::uint16_t Url::effective_port() const { return port ? *port : default_port(scheme); }

std::string Url::text_for_request() const {
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out + target();
}

std::string Url::target() const { return query ? path + "?" + *query : path; }

std::string Url::text() const {
  if (host.empty()) return scheme + ":";
  std::string out = scheme + "://";
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) out += ":" + password;
    out += "@";
  }
  out += host;
  if (port) out += ":" + std::to_string(*port);
  out += target();
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<Url> parse_url(std::string_view input, const Url* base) {
  while (!input.empty() && is_c0_or_space(static_cast<unsigned char>(input.front()))) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(static_cast<unsigned char>(input.back()))) input.remove_suffix(1);
  // Tabs and line breaks are dropped inside the text as well, before the scheme is looked for.
  std::string text;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') text += c;

  Url url;
  Parser parser(url);
  // 0 means that no scheme was found; a scheme starts with a letter, so its colon is at 1 or
  // later.
  std::size_t colon = 0;
  if (!text.empty() && is_alpha(text[0])) {
    colon = 1;
    while (colon < text.size() && (is_alpha(text[colon]) || is_digit(text[colon]) || text[colon] == '+' ||
                                   text[colon] == '-' || text[colon] == '.'))
      ++colon;
    if (colon == text.size() || text[colon] != ':') colon = 0;
  }
  // A base of another scheme has no host and cannot resolve anything, so it counts as no base.
  bool has_base = base != nullptr && !base->host.empty();
  if (colon > 0) {
    for (std::size_t i = 0; i < colon; ++i) url.scheme += lower(text[i]);
    std::string_view rest = std::string_view(text).substr(colon + 1);
    if (url.scheme != "http" && url.scheme != "https") return url;
    // "https:x" against an https base is relative to it.
    if (has_base && base->scheme == url.scheme) {
      if (!parser.relative(rest, *base)) return std::nullopt;
    } else if (!parser.authority_and_rest(rest)) {
      return std::nullopt;
    }
    return url;
  }
  if (!has_base) return std::nullopt;
  if (!parser.relative(text, *base)) return std::nullopt;
  return url;
}

void append_percent_encoded(std::string& out, std::string_view text, bool (*in_set)(unsigned char)) {
  for (char ch : text) {
    // As a signed char, a byte above 0x7F could turn negative and print as more than two digits.
    auto c = static_cast<unsigned char>(ch);
    if (in_set(c)) {
      // Room for "%", two digits and the terminating zero.
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    } else {
      out += ch;
    }
  }
}

}  // namespace tessel
