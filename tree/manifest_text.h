// The manifest text: the exact bytes of a hash manifest file.
#pragma once

#include <string>

#include "tree/tree_types.h"

namespace tessel {

// The manifest as compact JSON: "{", the entries in the map's byte order as
// "key":"value" separated by ",", then "}". No white space, no byte-order
// mark and no line end after "}". Keys and values are written as their UTF-8
// bytes; only the quotation mark, the backslash and U+0000 to U+001F are
// escaped. Built whole in memory; it cannot fail.
std::string manifest_text(const HashManifest& manifest);

}  // namespace tessel
