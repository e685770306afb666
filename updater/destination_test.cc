/*
 * Checks how a relative name is joined to the working folder, how its last component is cut off,
 * and which names count as staying inside the folder. The table tests carry PathRules in their
 * rows or try both kinds, so Windows and POSIX results are checked on whichever system runs them.
 * Only the destination_path test depends on the running system. The loops use EXPECT_EQ and print
 * the input, so a failing row is named and the rows after it still run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/contained_name.h"
#include "updater/destination.h"

namespace tessel {
namespace {

TEST(DestinationText, WorkingFolderSeparatorAndNameKeptAsTheyAre) {
  struct Case {
    PathRules rules;
    std::string folder, name, destination;
  };
  const std::vector<Case> cases{
      {PathRules::windows, "C:\\MUSHclient", "worlds/plugins/x.xml", "C:\\MUSHclient\\worlds/plugins/x.xml"},
      {PathRules::windows, "X:\\", "x.xml", "X:\\x.xml"},        // a drive root ends in its separator
      {PathRules::windows, "C:/games/", "a/b", "C:/games/a/b"},  // so does a folder given with "/"
      {PathRules::posix, "/home/u/mush", "worlds/x.xml", "/home/u/mush/worlds/x.xml"},
      {PathRules::posix, "/", "x.xml", "/x.xml"},
      // On POSIX "\" is part of a name, not a separator.
      {PathRules::posix, "/tmp/odd\\", "x", "/tmp/odd\\/x"},
  };
  // Char must be given here: it can't be deduced from std::string arguments, which convert to
  // string views only once the parameter type is fixed.
  for (const auto& c : cases)
    EXPECT_EQ(destination_text<char>(c.folder, c.name, c.rules), c.destination) << c.folder << " + " << c.name;
}

TEST(DestinationPath, BuiltByTheSystemsRules) {
  bool windows = system_path_rules() == PathRules::windows;
  Path folder = path_from_utf8(windows ? "C:\\MUSHclient" : "/srv/mush");
  // The two escapes are one UTF-8 letter. The "." ends the second; a hex digit placed right after
  // it would be read as part of the escape.
  Path destination = destination_path(folder, "worlds/caf\xC3\xA9.xml");
  EXPECT_EQ(path_to_utf8(destination),
            windows ? "C:\\MUSHclient\\worlds/caf\xC3\xA9.xml" : "/srv/mush/worlds/caf\xC3\xA9.xml");
}

TEST(DestinationName, LastComponent) {
  struct Case {
    std::string name;
    PathRules rules;
    std::string last;
  };
  // The same backslash name appears under both rules: on POSIX no separator is found and the whole
  // name comes back. In the last row the cut falls at index 3, leaving "c".
  const std::vector<Case> cases{
      {"tessel-updater.exe", PathRules::windows, "tessel-updater.exe"},
      {"bin/tools/tessel-updater.exe", PathRules::posix, "tessel-updater.exe"},
      {"bin\\tessel-updater.exe", PathRules::windows, "tessel-updater.exe"},
      {"bin\\tessel-updater.exe", PathRules::posix, "bin\\tessel-updater.exe"},
      {"a/b\\c", PathRules::windows, "c"},
  };
  for (const auto& c : cases) EXPECT_EQ(destination_name(c.name, c.rules), c.last) << c.name;
}

TEST(Containment, NamesThatStayInsideTheFolder) {
  struct Case {
    std::string name;
    bool posix, windows;
  };
  // The first flag is POSIX, the second Windows; swapping them still compiles. No row is accepted
  // on Windows alone. Backslash roots, drive prefixes and backslash parents are refused under
  // POSIX rules too, although destination_text treats "\" there as part of a name.
  const std::vector<Case> cases{
      {"worlds/plugins/x.xml", true, true},
      {"a/./b", true, true},
      {"a//b", true, true},
      {"..x", true, true},
      {"x..", true, true},
      {"a/..b/c", true, true},
      {".updater", true, true},
      // empty, rooted, or on a drive
      {"", false, false},
      {"/etc/passwd", false, false},
      {"\\windows\\x", false, false},
      {"\\\\server\\share\\x", false, false},
      {"\\\\?\\C:\\x", false, false},
      {"C:x", false, false},
      {"c:/x", false, false},
      // a parent component, with either separator
      {"..", false, false},
      {"../x", false, false},
      {"a/../../x", false, false},
      {"a\\..\\x", false, false},
      {"a/..", false, false},
      // Windows only: streams, drives further in, devices, and what Windows
      // trims to ".."
      {"file.txt:stream", true, false},
      {"a/b:c/d", true, false},
      {"a/C:/x", true, false},
      {"CON", true, false},
      {"con.txt", true, false},
      {"worlds/Nul.xml", true, false},
      {"aux", true, false},
      {"prn.x.y", true, false},
      {"COM1", true, false},
      {"lpt9.log", true, false},
      {"a/CoM5/b", true, false},
      {"CON .txt", true, false},
      {"a/.../b", true, false},
      {"a/.. /b", true, false},
      {". .", true, false},
      // not devices
      {"COM0", true, true},
      {"COM10", true, true},
      {"LPT", true, true},
      {"CONSOLE.txt", true, true},
      {"nully", true, true},
      {"x.con", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stays_inside(c.name, PathRules::posix), c.posix) << "posix: " << c.name;
    EXPECT_EQ(stays_inside(c.name, PathRules::windows), c.windows) << "windows: " << c.name;
  }
}

TEST(Containment, SkipLineNamesTheFile) {
  // Compared whole, so a change to the wording or the quotes has to be made here as well.
  EXPECT_EQ(outside_folder_line("../x.xml"), "Skipping '../x.xml': it lies outside the MUSHclient folder.");
}

}  // namespace
}  // namespace tessel
