/*
 * Puts a package on disk, serves it over a local server, runs the updater as a child process
 * against it and reads the resulting folder back. The order matters: files are added, then build
 * has hashroll write the manifest, then the replies are made, since they copy the manifest's text
 * at that moment. A package built again must therefore be served again.
 */
#include "updater/download_run_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tree/manifest_reader.h"
#include "tree/manifest_source.h"
#include "tree/manifest_text.h"

namespace tessel::testing {

void Package::add(std::string_view name, std::string_view bytes) {
  Path path = join_path(tessel_folder(), name);
  std::filesystem::create_directories(path.parent_path());
  write_file(path, bytes);
}

void Package::build() {
  std::filesystem::create_directories(tessel_folder());
  auto run = run_captured(sibling_program("hashroll"), {}, repository_.path());
  // A failed ASSERT only returns from this function, so the calling test goes on.
  ASSERT_EQ(run.status, 0) << run.out << run.err;
}

void Package::add_to_manifest_only(const std::vector<std::string>& names) {
  std::string text = manifest();
  MemorySource source(text);
  auto manifest = read_manifest(source);
  ASSERT_TRUE(manifest.has_value());
  // The digest below is borrowed from the first entry, so build must have run with at least one
  // file added.
  ASSERT_FALSE(manifest->empty());
  // Any digest will do: such a name is never written.
  DigestText digest = manifest->begin()->second;
  for (const auto& name : names) (*manifest)[name] = digest;
  write_file(repository_ / "tessel.hashroll", manifest_text(*manifest));
}

std::string Package::manifest() const { return read_file(repository_ / "tessel.hashroll"); }

std::vector<std::pair<std::string, Reply>> package_replies(const Package& package, const std::string& site) {
  Reply manifest;
  manifest.body = package.manifest();
  Reply files;
  files.folder = package.tessel_folder();
  return {{site + TestServer::manifest_target(), manifest}, {site + TestServer::file_target(""), files}};
}

void serve_package(TestServer& server, const Package& package) { server.serve(package_replies(package)); }

std::string serve_one_file_broken(TestServer& server, Package& package, Reply broken) {
  // 10 + 50000 = 50010 bytes, more than six of the downloader's 8192-byte pieces, so a cut at
  // 20000 comes after part of the body has been written.
  std::string body = "new bytes " + std::string(50000, 'n');
  package.add("file.txt", body);
  package.build();
  serve_package(server, package);
  broken.body = body;
  server.serve(TestServer::file_target("file.txt"), broken);
  return body;
}

// path_ is made from box_, which must stay declared before it in the class.
MushFolder::MushFolder() : path_(box_ / "MUSHclient") {
  std::filesystem::create_directories(path_ / "worlds");
  write_file(path_ / "worlds/mine.mcl", "my world");
}

std::map<std::string, std::string> MushFolder::files() const {
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
    // Folders get no entry, so an empty one does not show in the map.
    if (!entry.is_regular_file()) continue;
    std::string name = path_to_utf8(entry.path().lexically_relative(path_).generic_string());
    found[name] = read_file(entry.path());
  }
  return found;
}

std::string updater_file_name() { return path_to_utf8(sibling_program("tessel-updater").filename()); }

ProcessOutput run_updater(const TestServer& server, const Path& folder, const Path& program, bool unprivileged,
                          const std::string& site) {
  Path updater = program.empty() ? sibling_program("tessel-updater") : program;
  RunOptions options;
  options.unprivileged = unprivileged;
  // site must match the one given to package_replies, whose targets begin with it.
  options.environment["TESSEL_TEST_ORIGIN"] = server.origin() + site;
  options.environment["TESSEL_BACKTRACE"] = "";  // the note line, whatever the caller's setting
  return server.run_updater(updater, folder, options);
}

std::string without_hashing_bar(const std::string& out) {
  auto start = out.find(retrieval_lines);
  auto end = out.find(after_hashing);
  if (start != 0 || end == std::string::npos) return out;
  std::string bar = out.substr(retrieval_lines.size(), end - retrieval_lines.size());
  // The bar is one line, so a line end here means other output came between; returning everything
  // lets the caller's comparison show it.
  if (bar.find('\n') != std::string::npos) return out;
  return retrieval_lines + out.substr(end);
}

std::string body_failure_start(std::string_view inner_kind) {
  // The text stops right after the inner kind, with its braces still open, so callers can compare
  // it only as a prefix.
  return "thread 'main' panicked at 'a result that had to succeed was an error: Error { kind: Io(Custom { kind: "
         "Other, error: Error { kind: Io(Custom { kind: " +
         std::string(inner_kind);
}

}  // namespace tessel::testing
