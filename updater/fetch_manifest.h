// Step 4 of a run: the hash manifest from the repository web server.
#pragma once

#include <optional>

#include "tree/tree_types.h"
#include "updater/http_client.h"

namespace tessel {

// The parsed manifest; nothing after a status other than success, whose stop
// line has then been printed. A failed request or an unreadable manifest
// ends the run.
std::optional<HashManifest> fetch_manifest(HttpClient& client);

}  // namespace tessel
