// Inflating a gzip-coded body as its pieces arrive.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "platform/expected.h"
#include "report/io_error.h"

namespace tessel {

class GzipDecoder {
 public:
  GzipDecoder();
  ~GzipDecoder();
  GzipDecoder(GzipDecoder&&) noexcept;
  GzipDecoder& operator=(GzipDecoder&&) noexcept;

  // Hands the decoder the next coded bytes; they must stay valid until
  // needs_input() is true again.
  void give(std::span<const char> coded);
  bool needs_input() const;
  // Decoded bytes into output, as many as the coded bytes given allow (0 when
  // they are used up or the coded stream has ended).
  Expected<std::size_t, IoError> decode(std::span<char> output);
  // Whether the coded stream has come to its proper end. Further members of a
  // multi-member stream are decoded as they come.
  bool ended() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessel
