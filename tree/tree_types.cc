/*
 * Defines the shared placeholder digest, 128 dashes, which no hexadecimal digest can equal.
 */
#include "tree/tree_types.h"

namespace tessel {

const DigestText placeholder_digest(128, '-');

}  // namespace tessel
