// libFuzzer target for the manifest reader. The first input byte chooses
// the piece size the stream is cut into; the rest is the stream. Beyond the
// sanitizers' own checks it aborts when the outcome depends on how the
// stream is cut, or when an accepted manifest does not read back from its
// own text into an equal map.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tree/manifest_reader.h"
#include "tree/manifest_text.h"

namespace {

using tessel::MemorySource;
using tessel::read_manifest;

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
  if (!whole) {
    if (!(whole.error() == pieces.error())) std::abort();
    if (whole.error().diagnostic().empty()) std::abort();
    return 0;
  }
  if (*whole != *pieces) std::abort();

  std::string written = tessel::manifest_text(*whole);
  MemorySource written_source(written, piece_size);
  auto again = read_manifest(written_source);
  if (!again || *again != *whole) std::abort();
  return 0;
}
