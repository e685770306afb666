// libFuzzer target for the manifest reader and the manifest text. The first
// input byte chooses the piece size the stream is cut into; the rest is the
// stream. Beyond the sanitizers' own checks it aborts when the outcome
// depends on how the stream is cut, when an accepted manifest does not read
// back from its own text into an equal map, or when a map made from the
// input's bytes (as keys and values of valid UTF-8) does not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tree/manifest_reader.h"
#include "tree/manifest_text.h"

namespace {

using tessel::HashManifest;
using tessel::MemorySource;
using tessel::read_manifest;

void check_round_trip(const HashManifest& manifest, std::size_t piece_size) {
  std::string written = tessel::manifest_text(manifest);
  MemorySource source(written, piece_size);
  auto again = read_manifest(source);
  if (!again || *again != manifest) std::abort();
}

// A map whose keys and values alternate in the input, separated by 0xFF;
// other bytes from 0x80 up stand for characters of two to four UTF-8 bytes.
HashManifest map_from_bytes(std::string_view bytes) {
  static constexpr std::string_view wide[] = {"\xc3\xa9", "\xe2\x82\xac", "\xef\xbf\xbf", "\xf0\x9f\x8e\xb5",
                                              "\xf4\x8f\xbf\xbf"};
  HashManifest manifest;
  std::string key, value;
  std::string* current = &key;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == 0xFF) {
      if (current == &value) {
        manifest[key] = value;
        key.clear();
        value.clear();
        current = &key;
      } else {
        current = &value;
      }
    } else if (byte >= 0x80) {
      *current += wide[byte % std::size(wide)];
    } else {
      *current += c;
    }
  }
  manifest[key] = value;
  return manifest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t piece_size = data[0] % 16 + 1;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  MemorySource whole_source(text, text.size());
  auto whole = read_manifest(whole_source);
  MemorySource pieces_source(text, piece_size);
  auto pieces = read_manifest(pieces_source);

  if (whole.has_value() != pieces.has_value()) std::abort();
  if (whole) {
    if (*whole != *pieces) std::abort();
    check_round_trip(*whole, piece_size);
  } else {
    if (!(whole.error() == pieces.error())) std::abort();
    if (whole.error().diagnostic().empty()) std::abort();
  }

  check_round_trip(map_from_bytes(text), piece_size);
  return 0;
}
