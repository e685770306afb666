/*
 * Builds a digest's hexadecimal text by sizing it up front and overwriting it in place, two
 * characters per byte.
 */
#include "tree/digest_text.h"

namespace tessel {

DigestText digest_text_of(std::span<const unsigned char> digest) {
  static constexpr char digits[] = "0123456789ABCDEF";
  DigestText text(digest.size() * 2, '0');
  char* out = text.data();
  for (unsigned char byte : digest) {
    *out++ = digits[byte >> 4];
    *out++ = digits[byte & 0x0F];
  }
  return text;
}

}  // namespace tessel
