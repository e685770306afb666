/*
 * Wraps zlib's inflate so that a coded body can be fed in pieces and drained into output buffers
 * of a different size. give() points the stream at borrowed bytes, and decode() uses them up over
 * as many calls as the output needs. Call give() only when needs_input() is true, since it drops
 * whatever was left.
 */
#include "updater/gzip_decoder.h"

#include <zlib.h>

namespace tessel {

// Held through a pointer because zlib's inner state refers back to its z_stream, which must keep
// its address when the decoder is moved.
struct GzipDecoder::State {
  z_stream stream{};
  bool ended = false;
  State() {
    // 16 + the largest window: a gzip header and trailer around the data.
    inflateInit2(&stream, 16 + MAX_WBITS);
  }
  ~State() { inflateEnd(&stream); }
};

GzipDecoder::GzipDecoder() : state_(std::make_unique<State>()) {}
GzipDecoder::~GzipDecoder() = default;
GzipDecoder::GzipDecoder(GzipDecoder&&) noexcept = default;
GzipDecoder& GzipDecoder::operator=(GzipDecoder&&) noexcept = default;

void GzipDecoder::give(std::span<const char> coded) {
  state_->stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
  state_->stream.avail_in = static_cast<uInt>(coded.size());
}

bool GzipDecoder::needs_input() const { return state_->stream.avail_in == 0; }
bool GzipDecoder::ended() const { return state_->ended; }

Expected<std::size_t, IoError> GzipDecoder::decode(std::span<char> output) {
  z_stream& stream = state_->stream;
  std::size_t produced = 0;
  while (produced < output.size() && stream.avail_in > 0) {
    if (state_->ended) {
      // Another member follows the one that ended.
      inflateReset(&stream);
      // Cleared so that a later member that is cut short is not taken for a finished stream.
      state_->ended = false;
    }
    stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
    stream.avail_out = static_cast<uInt>(output.size() - produced);
    int result = inflate(&stream, Z_NO_FLUSH);
    produced = output.size() - stream.avail_out;
    if (result == Z_STREAM_END) {
      state_->ended = true;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      return Unexpected{IoError::with_text(
          ErrorKind::invalid_data, std::string("invalid gzip data: ") + (stream.msg ? stream.msg : "corrupt stream"))};
    } else if (result == Z_BUF_ERROR) {
      break;
    }
  }
  return produced;
}

}  // namespace tessel
