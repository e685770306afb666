/*
 * Asks the repository for the manifest and parses the body while it is being read. It ends in one
 * of three ways: the parsed manifest, an empty result after a printed stop line, or a failure that
 * ends the run.
 */
#include "updater/fetch_manifest.h"

#include "report/failure.h"
#include "report/output.h"
#include "tree/manifest_reader.h"
#include "updater/http_status.h"
#include "updater/repository.h"

namespace tessel {

std::optional<HashManifest> fetch_manifest(HttpClient& client) {
  auto reply = client.get(manifest_url());
  // A failed request has no status, so it is dealt with before reply is dereferenced below.
  if (!reply) fail("Can't retrieve the manifest file needed to update: " + reply.error().display());
  if (!status_is_success(reply->status())) {
    print_line("Can't retrieve the manifest file needed to update: Quorvale's git returned status code " +
               status_text(reply->status()) + ". Please try again later.");
    return std::nullopt;
  }
  // The reader takes the body as it arrives; the text is never held whole.
  auto manifest = read_manifest(*reply);
  if (!manifest)
    result_check_failed("Error parsing downloaded manifest file.", ClientError::json(manifest.error()).diagnostic());
  return std::move(manifest).value();
}

}  // namespace tessel
