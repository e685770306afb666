// The hash manifest file tessel.hashroll beside the package folder.
#pragma once

#include <string_view>

#include "platform/path.h"

namespace tessel {

// Says whether this run creates the manifest or rebuilds it. The old
// manifest is never read.
void announce_manifest(const Path& manifest_path);

// Writes text as the new manifest: to a temporary file first, then moved over
// the old manifest, so a failure leaves the old one as it was. Failures end
// the run.
void write_manifest(const Path& manifest_path, std::string_view text);

}  // namespace tessel
