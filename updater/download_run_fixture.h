// End-to-end runs of the real updater against the local HTTPS server, which
// serves a package that hashroll has built.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/test_support.h"
#include "updater/test_server.h"

namespace tessel::testing {

// A working copy of the package repository: files below tessel/ and the
// manifest beside that folder.
class Package {
 public:
  void add(std::string_view name, std::string_view bytes);
  // Runs hashroll in the working copy.
  void build();
  // Adds names to the manifest that no folder could give hashroll (such as
  // "../x"), each with the digest of one of its files.
  void add_to_manifest_only(const std::vector<std::string>& names);
  std::string manifest() const;
  Path tessel_folder() const { return repository_ / "tessel"; }

 private:
  ScratchFolder repository_;
};

// The server with the package on it: the manifest, and the tessel folder's
// files below the file prefix. Replies scripted for single files afterwards
// take their place.
void serve_package(TestServer& server, const Package& package);
// The replies that serve the package, below site ("/case7") when given, so
// that one server can hold a repository for each of many runs side by side.
std::vector<std::pair<std::string, Reply>> package_replies(const Package& package, const std::string& site = "");

// Builds package as one file, "file.txt", of about 50 kB and serves it with
// that file's body broken as broken says (cut_after or stall_after; its body
// is filled in). Gives the file's bytes; serving the package and the file
// whole again lets a later run mend the update.
std::string serve_one_file_broken(TestServer& server, Package& package, Reply broken);

// A MUSHclient folder ("worlds" marks it) with one world of the player's own,
// "worlds/mine.mcl" (a folder without files would end the change detection),
// inside a box that holds nothing else, so that anything written beside it
// shows.
class MushFolder {
 public:
  MushFolder();
  const Path& path() const { return path_; }
  Path operator/(std::string_view relative) const { return join_path(path_, relative); }
  const Path& box() const { return box_.path(); }
  // Every file below the folder, by relative name with "/", and its bytes.
  std::map<std::string, std::string> files() const;

 private:
  ScratchFolder box_;
  Path path_;
};

// A reply of that status with that body.
inline Reply reply_of(int status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

// The updater's file name in this build ("tessel-updater", with ".exe" on
// Windows).
std::string updater_file_name();

// Runs program (the built updater unless given) in folder against server,
// as an unprivileged user when asked (see RunOptions), and against the
// repository below site there when given.
ProcessOutput run_updater(const TestServer& server, const Path& folder, const Path& program = {},
                          bool unprivileged = false, const std::string& site = "");

// Standard output up to the hashing bar, and after it up to the counts line.
inline const std::string retrieval_lines =
    "Retrieving a snapshot of what files in the latest version look like...\nDone.\n"
    "Taking a snapshot of how files look now...\n";
inline const std::string after_hashing = "\nDone.\nDetermining what files need updating...\n";

// Standard output with the hashing bar, which has no line end of its own,
// taken out (or the output unchanged where it does not have that shape).
std::string without_hashing_bar(const std::string& out);

// The report of a body that could not be read or written, up to the inner
// error's kind.
std::string body_failure_start(std::string_view inner_kind);

}  // namespace tessel::testing
