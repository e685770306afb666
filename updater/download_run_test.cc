// The updater's whole run through the downloads, in a real process of either
// build, against the local HTTPS server serving a package built by hashroll.
// Standard error is a file in every run here, so the download bar must leave
// it empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "updater/destination.h"
#include "updater/download_run_fixture.h"

namespace tessel::testing {
namespace {

const std::string completed = "Update completed!\n";

std::string counts(int new_files, int modified_files) {
  return "Done. " + std::to_string(new_files) + " new files, " + std::to_string(modified_files) + " modified files.\n";
}

std::vector<std::string> seen_targets(const TestServer& server) {
  std::vector<std::string> targets;
  for (const auto& request : server.requests()) targets.push_back(request.target);
  return targets;
}

bool has_temporary_file(const Path& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".tessel-tmp") return true;
  return false;
}

std::string destination_text_of(const MushFolder& mush, std::string_view name) {
  return path_to_utf8(destination_path(mush.path(), name));
}

class DownloadRun : public ::testing::Test {
 protected:
  TestServer server;
  Package package;
  MushFolder mush;
};

TEST_F(DownloadRun, CompleteRunWritesNewThenModifiedFiles) {
  const std::map<std::string, std::string> package_files{
      {"a.txt", "alpha\n"},
      {"docs/changes.txt", "Version 1.0\n"},
      {"lua/tessel/init.lua", std::string(20000, 'l') + "\n"},  // more than one 8192-byte piece
      {"worlds/plugins/tessel.xml", "<plugin/>\n"},
      {"z.txt", "zed, new\n"},
  };
  for (const auto& [name, bytes] : package_files) package.add(name, bytes);
  package.build();
  serve_package(server, package);
  // Two files of the package in an older form, and two of the player's own
  // (the folder's world and notes.txt).
  write_file(mush / "docs/changes.txt", "Version 0.9\n");
  write_file(mush / "z.txt", "zed, old\n");
  write_file(mush / "notes.txt", "my notes");

  auto run = run_updater(server, mush.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(without_hashing_bar(run.out), retrieval_lines + after_hashing + counts(3, 2) + completed);
  EXPECT_EQ(run.err, "");

  auto expected = package_files;
  expected["worlds/mine.mcl"] = "my world";
  expected["notes.txt"] = "my notes";
  EXPECT_EQ(mush.files(), expected);
  const std::vector<std::string> order{
      TestServer::manifest_target(),
      TestServer::file_target("a.txt"),
      TestServer::file_target("lua/tessel/init.lua"),
      TestServer::file_target("worlds/plugins/tessel.xml"),
      TestServer::file_target("docs/changes.txt"),
      TestServer::file_target("z.txt"),
  };
  EXPECT_EQ(seen_targets(server), order);

  auto again = run_updater(server, mush.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(without_hashing_bar(again.out), retrieval_lines + after_hashing + counts(0, 0) + completed);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(mush.files(), expected);
}

TEST_F(DownloadRun, StatusOtherThanSuccessStopsBeforeThatFile) {
  for (std::string name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}) package.add(name, "file " + name);
  package.build();
  serve_package(server, package);
  server.serve(TestServer::file_target("3.txt"), reply_of(404, "not here"));

  auto run = run_updater(server, mush.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(without_hashing_bar(run.out),
            retrieval_lines + after_hashing + counts(5, 0) +
                "Error retrieving file '3.txt': Quorvale's git returned status code 404 Not Found. Please try "
                "updating again later.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(mush.files(), (std::map<std::string, std::string>{
                              {"1.txt", "file 1.txt"}, {"2.txt", "file 2.txt"}, {"worlds/mine.mcl", "my world"}}));
  EXPECT_EQ(seen_targets(server).size(), 4u);  // the manifest and the first three
}

// A body that breaks off ends the run, and neither an earlier copy nor a
// missing file is touched; the next run mends it.
TEST_F(DownloadRun, BodyCutOffMidwayLeavesTheDestinationAsItWas) {
  for (std::optional<std::string> earlier : {std::optional<std::string>("old bytes"), std::optional<std::string>()}) {
    SCOPED_TRACE(earlier ? "an earlier copy" : "no file yet");
    TestServer server;
    Package package;
    MushFolder mush;
    if (earlier) write_file(mush / "file.txt", *earlier);
    Reply cut;
    cut.cut_after = 20000;
    const std::string body = serve_one_file_broken(server, package, cut);

    auto run = run_updater(server, mush.path());
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err.rfind(body_failure_start("UnexpectedEof"), 0), 0u) << run.err;
    if (earlier) {
      EXPECT_EQ(read_file(mush / "file.txt"), *earlier);
    } else {
      EXPECT_FALSE(std::filesystem::exists(mush / "file.txt"));
    }
    EXPECT_FALSE(has_temporary_file(mush.path()));

    serve_package(server, package);
    server.serve(TestServer::file_target("file.txt"), reply_of(200, body));
    auto next = run_updater(server, mush.path());
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(without_hashing_bar(next.out),
              retrieval_lines + after_hashing + counts(earlier ? 0 : 1, earlier ? 1 : 0) + completed);
    EXPECT_EQ(read_file(mush / "file.txt"), body);
  }
}

// A file named like the running updater moves it to its ".old" name, over an
// earlier one, wherever in the package that file lies; one case per run.
TEST_F(DownloadRun, FileNamedLikeTheUpdaterMovesItAside) {
  const std::string name = updater_file_name();
  const Path built = sibling_program("tessel-updater");
  const std::string original = read_file(built);
  std::string stem =
      name.substr(0, name.rfind('.') == 0 || name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
  const std::string old_name = stem + ".old";
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  struct Case {
    std::string what;
    std::string package_name;  // the file of the package named like the updater
    bool cut = false;
  };
  const std::vector<Case> cases{
      {"at the top", name},
      {"in a subfolder", "bin/" + name},
      {"its download cut off", name, true},
      {"the name in other letter case", upper},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestServer server;
    Package package;
    MushFolder mush;
    package.add(c.package_name, "the new updater");
    package.build();
    serve_package(server, package);
    if (c.cut) {
      Reply cut;
      cut.body = "the new updater";
      cut.cut_after = 4;
      server.serve(TestServer::file_target(c.package_name), cut);
    }
    const Path running = mush / name;
    std::filesystem::copy_file(built, running);
    write_file(mush / old_name, "an earlier moved-aside copy");

    auto run = run_updater(server, mush.path(), running);
    auto files = mush.files();
    if (c.cut) {
      EXPECT_EQ(run.status, 101);
      EXPECT_EQ(run.err.rfind(body_failure_start("UnexpectedEof"), 0), 0u) << run.err;
      EXPECT_EQ(files[name], original);
      EXPECT_EQ(files[old_name], "an earlier moved-aside copy");
      EXPECT_FALSE(has_temporary_file(mush.path()));
    } else if (c.package_name == upper) {
      EXPECT_EQ(files[old_name], "an earlier moved-aside copy");
      EXPECT_EQ(files[name], original);
#ifdef _WIN32
      // The same file as the running updater, which cannot be replaced.
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out.substr(run.out.rfind(counts(1, 0))),
                counts(1, 0) + "Unable to open file '" + destination_text_of(mush, upper) + "': permission denied\n");
      EXPECT_FALSE(has_temporary_file(mush.path()));
#else
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(files[upper], "the new updater");
#endif
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(
          without_hashing_bar(run.out),
          retrieval_lines + after_hashing + counts(c.package_name == name ? 0 : 1, c.package_name == name) + completed);
      EXPECT_EQ(files[old_name], original);
      EXPECT_EQ(files[c.package_name], "the new updater");
      if (c.package_name != name) {
        EXPECT_FALSE(files.count(name));
      }
    }
    EXPECT_EQ(run.err == "", !c.cut) << run.err;
  }
}

// The destination cannot take the new file: the run stops with the
// destination as the working folder's text joined with the name, its "/"
// kept.
TEST_F(DownloadRun, DestinationThatCannotBeReplacedStops) {
  struct Case {
    std::string what;
    std::string name;
    std::vector<std::string> descriptions;  // what the system may report
  };
  std::vector<Case> cases{
#ifdef _WIN32
      {"an existing folder", "worlds/plugins", {"permission denied"}},
      // Windows reports a sharing violation, Wine a denied access.
      {"a file held open without sharing", "held/file.txt", {"other os error", "permission denied"}},
#else
      {"an existing folder", "worlds/plugins", {"other os error"}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestServer server;
    Package package;
    MushFolder mush;
    package.add("a.txt", "first");
    package.add(c.name, "new");
    package.add("z.txt", "last");
    package.build();
    serve_package(server, package);
    if (c.name == "worlds/plugins") write_file(mush / "worlds/plugins/mine.xml", "mine");
    std::optional<ExclusiveHold> hold;
    if (c.name == "held/file.txt") {
      // In an ignored folder, which the hashing does not enter, so that only
      // the download meets the hold.
      write_file(mush / "tessel-custom.update-ignore", "held\n");
      write_file(mush / "held/file.txt", "old");
      hold.emplace(mush / "held/file.txt");
      ASSERT_TRUE(hold->exclusive());
    }
    auto run = run_updater(server, mush.path());
    hold.reset();
    EXPECT_EQ(run.status, 0) << run.err;
    std::string end = run.out.substr(std::min(run.out.find("Done. "), run.out.size()));
    bool stopped = false;
    for (const auto& description : c.descriptions)
      stopped = stopped || end == counts(3, 0) + "Unable to open file '" + destination_text_of(mush, c.name) +
                                      "': " + description + "\n";
    EXPECT_TRUE(stopped) << run.out;
    EXPECT_EQ(run.err, "");
    auto files = mush.files();
    EXPECT_EQ(files["a.txt"], "first");
    EXPECT_FALSE(files.count("z.txt"));
    if (c.name == "worlds/plugins") {
      EXPECT_EQ(files["worlds/plugins/mine.xml"], "mine");
    }
    if (c.name == "held/file.txt") {
      EXPECT_EQ(files["held/file.txt"], "old");
    }
    EXPECT_FALSE(has_temporary_file(mush.path()));
  }
}

// Names that would lead outside the folder are skipped with a line each,
// and the rest of the update goes on.
TEST_F(DownloadRun, NamesOutsideTheFolderAreSkipped) {
  struct Name {
    std::string name;
    std::string target;  // what the request for it reaches, encoded
  };
  std::vector<Name> names{
      {"../outside.txt", "../outside.txt"},
      {"a/../../up.txt", "a/../../up.txt"},
      {"/rooted.txt", "/rooted.txt"},
      {"\\backslashed.txt", "/backslashed.txt"},
      {"C:drive.txt", "C:drive.txt"},
      {"c:/drive-root.txt", "c:/drive-root.txt"},
#ifdef _WIN32
      {"stream.txt:hidden", "stream.txt:hidden"},
      {"NUL", "NUL"},
      {"sub/con.txt", "sub/con.txt"},
      {"LPT1", "LPT1"},
#endif
  };
  package.add("inside.txt", "inside");
  package.build();
  std::vector<std::string> extra;
  for (const auto& n : names) extra.push_back(n.name);
  package.add_to_manifest_only(extra);
  serve_package(server, package);
  // The server answers each of them as the URL it resolves to asks.
  auto resolved = [](std::string target) {
    std::string base = TestServer::file_target("");
    std::string path = base + target;
    // Dot segments as the request resolves them.
    std::vector<std::string> segments;
    std::size_t start = 1;
    for (;;) {
      auto slash = path.find('/', start);
      std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (segment == "..") {
        if (!segments.empty()) segments.pop_back();
      } else {
        segments.push_back(segment);
      }
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    std::string out;
    for (const auto& s : segments) out += "/" + s;
    return out;
  };
  for (const auto& n : names) server.serve(resolved(n.target), reply_of(200, "from outside"));

  auto run = run_updater(server, mush.path());
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, bool> in_order;  // the download order: byte order of the names
  for (const auto& n : names) in_order[n.name] = true;
  in_order["inside.txt"] = false;
  std::string skipped;
  for (const auto& [name, outside] : in_order)
    if (outside) skipped += "Skipping '" + name + "': it lies outside the MUSHclient folder.\n";
  EXPECT_EQ(without_hashing_bar(run.out),
            retrieval_lines + after_hashing + counts(static_cast<int>(names.size()) + 1, 0) + skipped + completed);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(mush.files(),
            (std::map<std::string, std::string>{{"inside.txt", "inside"}, {"worlds/mine.mcl", "my world"}}));
  // Nothing beside the folder, and nothing at the roots the names point to.
  std::size_t beside = 0;
  for (auto it = std::filesystem::directory_iterator(mush.box()); it != std::filesystem::directory_iterator(); ++it)
    ++beside;
  EXPECT_EQ(beside, 1u);
  for (std::string root_name : {"/rooted.txt", "/backslashed.txt", "/drive-root.txt", "/outside.txt", "/up.txt"})
    EXPECT_FALSE(std::filesystem::exists(path_from_utf8(root_name))) << root_name;
#ifdef _WIN32
  EXPECT_FALSE(std::filesystem::exists(path_from_utf8("C:\\drive.txt")));
  EXPECT_FALSE(std::filesystem::exists(path_from_utf8("C:\\drive-root.txt")));
#endif
}

}  // namespace
}  // namespace tessel::testing
