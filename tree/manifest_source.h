// Where the manifest reader takes its bytes from: a stream that hands over
// pieces as they arrive (an HTTP response body, a file, bytes in memory).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/expected.h"
#include "platform/io_error.h"

namespace tessel {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies the next bytes of the stream into the start of buffer, at most
  // buffer.size() of them, and gives their number: at least 1 while the
  // stream goes on, 0 once it has ended. May wait until bytes arrive. An
  // error of kind ErrorKind::interrupted asks the caller to read again.
  virtual Expected<std::size_t, IoError> read(std::span<char> buffer) = 0;
};

// Bytes held in memory, handed over in pieces of at most piece_size bytes.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t piece_size = 4096)
      : rest_(bytes), piece_size_(std::max<std::size_t>(piece_size, 1)) {}

  Expected<std::size_t, IoError> read(std::span<char> buffer) override {
    std::size_t count = std::min({rest_.size(), buffer.size(), piece_size_});
    std::copy_n(rest_.data(), count, buffer.data());
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
  std::size_t piece_size_;
};

}  // namespace tessel
