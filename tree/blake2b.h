// BLAKE2b with a 64-byte output, unkeyed, from libgcrypt.
#pragma once

#include <array>
#include <cstddef>

namespace tessel {

class Blake2b512 {
 public:
  static constexpr std::size_t digest_size = 64;
  using Digest = std::array<unsigned char, digest_size>;

  Blake2b512();
  ~Blake2b512();
  Blake2b512(const Blake2b512&) = delete;
  Blake2b512& operator=(const Blake2b512&) = delete;

  void update(const void* data, std::size_t size);
  // The digest of everything fed so far.
  Digest finish();

 private:
  void* handle_;  // gcry_md_hd_t
};

}  // namespace tessel
