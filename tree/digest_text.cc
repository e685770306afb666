#include "tree/digest_text.h"

namespace tessel {

DigestText digest_text_of(std::span<const unsigned char> digest) {
  static constexpr char digits[] = "0123456789ABCDEF";
  DigestText text;
  text.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

}  // namespace tessel
