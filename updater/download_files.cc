#include "updater/download_files.h"

#include <array>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "platform/replace_file.h"
#include "report/failure.h"
#include "report/output.h"
#include "updater/contained_name.h"
#include "updater/destination.h"
#include "updater/download_bar.h"
#include "updater/http_status.h"
#include "updater/move_aside.h"
#include "updater/repository.h"

namespace tessel {

namespace {

enum class FileOutcome { written, skipped, stopped };

class Downloader {
 public:
  Downloader(std::size_t length, const Path& working_folder, const Path& updater_path,
             const std::string& updater_file_name, HttpClient& client)
      : terminal_(standard_error_terminal()),
        bar_(length, steady_clock_reading(), terminal_.get()),
        working_folder_(working_folder),
        updater_path_(updater_path),
        updater_file_name_(updater_file_name),
        client_(client) {}

  DownloadOutcome run(const std::vector<RelativeName>& download_list) {
    for (const RelativeName& name : download_list) {
      bar_.set_message(name);
      bar_.increase_position();
      if (fetch(name) == FileOutcome::stopped) return DownloadOutcome::stopped;
    }
    bar_.finish();
    return DownloadOutcome::completed;
  }

 private:
  FileOutcome fetch(const RelativeName& name) {
    auto reply = client_.get(file_url(name));
    if (!reply) fail("Can't retrieve file '" + name + "': " + reply.error().display());
    if (!status_is_success(reply->status()))
      return stop("Error retrieving file '" + name + "': Quorvale's git returned status code " +
                  status_text(reply->status()) + ". Please try updating again later.");
    if (!stays_inside(name, system_path_rules())) {
      bar_.make_room();
      print_line(outside_folder_line(name));
      return FileOutcome::skipped;
    }
    Path destination = destination_path(working_folder_, name);
    check(create_folders(destination.parent_path()));

    // Forcing each of thousands of small files onto the disk would take most
    // of an update's time. A file that a crash of the system leaves stale is
    // fetched again by the next run, whose hashing sees it differ; the
    // updater's own new copy is forced, since a broken one could not run it.
    bool own_copy = destination_name(name, system_path_rules()) == updater_file_name_;
    auto replacement = FileReplacement::begin(destination, own_copy ? Flush::to_disk : Flush::none);
    if (!replacement) return unable_to_open(destination, replacement.error());
    copy_body(*reply, *replacement);
    if (auto finished = replacement->finish_writing(); !finished) write_failed(finished.error().error);
    // Only now, with the new copy whole on disk: a download that fails
    // earlier leaves the running updater where it was.
    if (own_copy) move_updater_aside(updater_path_);
    if (auto moved = replacement->commit(); !moved) return unable_to_open(destination, moved.error());
    return FileOutcome::written;
  }

  // Streams the body through one buffer into the temporary file.
  void copy_body(HttpResponse& reply, FileReplacement& replacement) {
    for (;;) {
      auto got = reply.read_piece(*buffer_);
      if (!got) result_check_failed({}, ClientError::io(got.error().as_read_error()).diagnostic());
      if (*got == 0) return;
      if (auto written = replacement.write(std::string_view(buffer_->data(), *got)); !written)
        write_failed(written.error().error);
    }
  }

  [[noreturn]] static void write_failed(const IoError& error) {
    result_check_failed({}, ClientError::io(error).diagnostic());
  }

  FileOutcome unable_to_open(const Path& destination, const ReplaceFailure& failure) {
    return stop("Unable to open file '" + path_to_utf8(destination) + "': " + failure.error.short_description());
  }

  // The bar goes first, so that its blanking does not take the line away.
  FileOutcome stop(const std::string& line) {
    bar_.abandon();
    print_line(line);
    return FileOutcome::stopped;
  }

  std::unique_ptr<BarTerminal> terminal_;
  DownloadBar bar_;
  const Path& working_folder_;
  const Path& updater_path_;
  const std::string& updater_file_name_;
  HttpClient& client_;
  std::unique_ptr<std::array<char, 8192>> buffer_ = std::make_unique<std::array<char, 8192>>();
};

}  // namespace

DownloadOutcome download_files(const std::vector<RelativeName>& download_list, const Path& working_folder,
                               const Path& updater_path, const std::string& updater_file_name, HttpClient& client) {
  Downloader downloader(download_list.size(), working_folder, updater_path, updater_file_name, client);
  return downloader.run(download_list);
}

}  // namespace tessel
