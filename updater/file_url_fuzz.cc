// libFuzzer target for the URLs of package files and the client's URL
// parsing. The whole input is a relative name. Beyond the sanitizers' own
// checks it aborts when:
// - the file URL is not the file prefix followed by the name with exactly the
//   bytes that may not stand in a path escaped (as "%" and two upper-case hex
//   digits) and every other byte copied;
// - parsing the file URL does not give the repository's origin and, as its
//   path, the prefix and the encoded name with backslashes read as slashes
//   and the "." and ".." segments (also written with %2e) resolved, or gives
//   a query, a fragment or credentials;
// - a name without ".." segments leads out of the file prefix;
// - parsing the normal form of a parsed URL gives another URL. This is also
//   checked for the input taken as a URL of its own and as a reference
//   relative to the file URL, as a redirect's Location is.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/repository.h"
#include "updater/url.h"

namespace {

using tessel::file_url;
using tessel::parse_url;
using tessel::Url;

void check(bool condition) {
  if (!condition) std::abort();
}

// The bytes a file URL carries as percent escapes.
bool in_path_byte_set(unsigned char c) {
  return c < 0x20 || c > 0x7E || std::string_view(" \"#<>?`{}").find(static_cast<char>(c)) != std::string_view::npos;
}

// Whether encoded is name with each byte of the path byte set escaped and
// every other byte copied.
bool encodes(std::string_view name, std::string_view encoded) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::size_t at = 0;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (in_path_byte_set(c)) {
      if (encoded.substr(at, 3) != std::string{'%', hex[c >> 4], hex[c & 15]}) return false;
      at += 3;
    } else {
      if (at >= encoded.size() || encoded[at] != ch) return false;
      ++at;
    }
  }
  return at == encoded.size();
}

// 1 for a "." segment, 2 for a ".." one, each full stop possibly written as
// %2e or %2E; 0 for any other segment.
int dots(std::string_view segment) {
  int count = 0;
  while (!segment.empty()) {
    if (segment.front() == '.') {
      segment.remove_prefix(1);
    } else if (segment.size() >= 3 && segment[0] == '%' && segment[1] == '2' && (segment[2] | 0x20) == 'e') {
      segment.remove_prefix(3);
    } else {
      return 0;
    }
    ++count;
  }
  return count <= 2 ? count : 0;
}

std::vector<std::string_view> segments_of(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (std::size_t slash; (slash = path.find('/', start)) != std::string_view::npos; start = slash + 1)
    segments.push_back(path.substr(start, slash - start));
  segments.push_back(path.substr(start));
  return segments;
}

// The path, which begins with "/" and uses "/" alone, with its dot segments
// resolved: "." drops out, ".." also removes the segment before it, and one
// of them at the end leaves the path ending in "/".
std::string resolved(std::string_view path) {
  std::vector<std::string_view> segments = segments_of(path.substr(1));
  std::vector<std::string_view> kept;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    int count = dots(segments[i]);
    if (count == 2 && !kept.empty()) kept.pop_back();
    if (count == 0) kept.push_back(segments[i]);
    if (count != 0 && i + 1 == segments.size()) kept.emplace_back();
  }
  std::string out;
  for (auto segment : kept) out += "/" + std::string(segment);
  return out.empty() ? "/" : out;
}

std::string with_slashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool same(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.username == b.username && a.password == b.password && a.host == b.host &&
         a.port == b.port && a.path == b.path && a.query == b.query && a.fragment == b.fragment;
}

// A URL of the http schemes in its normal form parses back to itself, and its
// request form to the same URL without credentials and fragment.
void check_normal_form(const Url& url) {
  if (url.scheme != "http" && url.scheme != "https") return;
  check(!url.host.empty() && !url.path.empty() && url.path.front() == '/');
  auto again = parse_url(url.text());
  check(again && same(*again, url));
  auto request = parse_url(url.text_for_request());
  Url bare = url;
  bare.username.clear();
  bare.password.clear();
  bare.fragment.reset();
  check(request && same(*request, bare));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);

  static const std::string prefix = file_url("");
  static const Url prefix_url = *parse_url(prefix);
  const std::string& prefix_path = prefix_url.path;

  std::string url_text = file_url(name);
  check(url_text.starts_with(prefix));
  std::string_view encoded = std::string_view(url_text).substr(prefix.size());
  check(encodes(name, encoded));

  auto url = parse_url(url_text);
  check(url.has_value());
  check(url->scheme == "https" && url->host == prefix_url.host && url->port == prefix_url.port);
  check(url->username.empty() && url->password.empty() && !url->query && !url->fragment);
  check(url->path == resolved(with_slashes(prefix_path + std::string(encoded))));
  check_normal_form(*url);

  bool climbs = false;
  std::string name_with_slashes = with_slashes(name);
  for (auto segment : segments_of(name_with_slashes)) climbs = climbs || dots(segment) == 2;
  if (!climbs) check(url->path.starts_with(prefix_path));

  if (auto own = parse_url(name)) check_normal_form(*own);
  if (auto relative = parse_url(name, &*url)) check_normal_form(*relative);
  return 0;
}
