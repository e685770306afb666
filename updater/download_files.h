// Step 8 of a run: fetching the download list into the working folder.
#pragma once

#include <string>
#include <vector>

#include "platform/path.h"
#include "tree/tree_types.h"
#include "updater/http_client.h"

namespace tessel {

enum class DownloadOutcome {
  completed,  // every name fetched (or skipped as lying outside), the bar finished
  stopped,    // an expected stop: its line printed, the bar abandoned
};

// Fetches each name of the download list, in order, under the download bar,
// and writes it at its destination below working_folder. Each body goes to a
// temporary file beside the destination and replaces it only once it is
// whole, so a failure leaves the destination as it was. A file named like the
// running updater moves the updater aside first, just before its new copy
// takes its place. Names that would lead outside the folder are skipped with
// a line. Unexpected failures end the run.
DownloadOutcome download_files(const std::vector<RelativeName>& download_list, const Path& working_folder,
                               const Path& updater_path, const std::string& updater_file_name, HttpClient& client);

}  // namespace tessel
