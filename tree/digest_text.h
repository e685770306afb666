// The text form of a digest.
#pragma once

#include <span>

#include "tree/tree_types.h"

namespace tessel {

// Two upper-case hexadecimal digits per byte, high digit first, in the
// digest's byte order.
DigestText digest_text_of(std::span<const unsigned char> digest);

}  // namespace tessel
