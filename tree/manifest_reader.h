// Reading a hash manifest back from its text.
#pragma once

#include "platform/expected.h"
#include "tree/manifest_error.h"
#include "tree/manifest_source.h"
#include "tree/tree_types.h"

namespace tessel {

// Reads one JSON object of string values from source, taking the bytes as
// they arrive; only the map being built is kept, never the text. A key that
// comes again replaces the earlier value. Stops at the first violation (or
// the first failed read) and then gives its error; the entries read until
// then are dropped.
Expected<HashManifest, ManifestReadError> read_manifest(ByteSource& source);

}  // namespace tessel
