// tessel-updater: brings a MUSHclient folder's package files up to date.
#include "report/failure.h"
#include "report/output.h"
#include "tree/hash_tree.h"
#include "updater/change_detection.h"
#include "updater/download_files.h"
#include "updater/fetch_manifest.h"
#include "updater/http_client.h"
#include "updater/ignored_set.h"
#include "updater/own_executable.h"
#include "updater/working_folder.h"

namespace tessel {

// One whole run, in order; the value returned is the program's exit status. Stopping early, in the
// wrong folder, without a manifest or during the downloads, gives 0 as well.
static int run_update() {
  Path working_folder = get_working_folder();
  if (!is_mush_folder(working_folder)) {
    print_line("You must run the tessel updater from your mush folder.");
    return 0;
  }
  // Found before anything is fetched, so a failure here ends the run with no file touched.
  OwnExecutable updater = find_own_executable();
  HttpClient client = set_up_client();

  print_line("Retrieving a snapshot of what files in the latest version look like...");
  std::optional<HashManifest> manifest = fetch_manifest(client);
  if (!manifest) return 0;
  print_line("Done.");

  // Has to come before the hashing, which needs the set to know what to leave out.
  IgnoredSet ignored = build_ignored_set(working_folder);

  print_line("Taking a snapshot of how files look now...");
  LocalSnapshot snapshot = hash_tree(working_folder, ignored);
  print_line("");
  print_line("Done.");
  print_line("Determining what files need updating...");

  // The manifest and the snapshot are given away here and must not be read afterwards. In the same
  // way the counts line is printed before download_list takes changes over.
  ChangeSet changes = detect_changes(std::move(*manifest), std::move(snapshot));
  print_line(counts_line(changes));

  DownloadOutcome outcome =
      download_files(download_list(std::move(changes)), working_folder, updater.path, updater.file_name, client);
  if (outcome == DownloadOutcome::stopped) return 0;
  print_line("Update completed!");
  return 0;
}

}  // namespace tessel

int main() { return tessel::run_program(tessel::Program::updater, tessel::run_update); }
