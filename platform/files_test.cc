/*
 * Exercises listings, file handles, identities and folder creation through the public interface,
 * so the same tests hold for both system implementations. Tests that touch the disk work inside a
 * ScratchFolder and compare error kinds rather than raw codes, which differ between systems. The
 * list helper drains a FolderListing into a set, because the system's order is not fixed.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/test_support.h"

namespace tessel {
namespace {

// Collects the names directly inside folder and, when kinds is given, the kind of each under the
// same UTF-8 name.
std::set<std::string> list(const Path& folder, std::map<std::string, EntryKind>* kinds = nullptr) {
  auto listing = FolderListing::open(folder);
  EXPECT_TRUE(listing.has_value());
  std::set<std::string> names;
  for (;;) {
    auto entry = listing->next();
    EXPECT_TRUE(entry.has_value());
    // Stops on an error as well as at the end; EXPECT_TRUE does not leave the function, so a
    // failing next() could otherwise loop forever.
    if (!entry || !entry->has_value()) break;
    names.insert(path_to_utf8((*entry)->name));
    if (kinds) (*kinds)[path_to_utf8((*entry)->name)] = (*entry)->kind;
  }
  return names;
}

TEST(Files, ListingGivesEveryEntryWithItsKindAndNoDots) {
  testing::ScratchFolder folder;
  testing::write_file(folder / "a.txt", "1");
  testing::write_file(folder / "sub/b.txt", "2");
  testing::write_file(folder / "caf\xc3\xa9.txt", "3");
  std::map<std::string, EntryKind> kinds;
  // b.txt must not appear, as a listing does not go into subfolders. The accented name checks that
  // text beyond ASCII survives the trip through the system.
  EXPECT_EQ(list(folder.path(), &kinds), (std::set<std::string>{"a.txt", "sub", "caf\xc3\xa9.txt"}));
  EXPECT_EQ(kinds["a.txt"], EntryKind::file);
  EXPECT_EQ(kinds["sub"], EntryKind::folder);
}

TEST(Files, ListingOfAMissingFolderFails) {
  testing::ScratchFolder folder;
  auto listing = FolderListing::open(folder / "absent");
  ASSERT_FALSE(listing.has_value());
  EXPECT_EQ(kind_of_os_error(listing.error().code), ErrorKind::not_found);
}

TEST(Files, WriteReadAndReplace) {
  testing::ScratchFolder folder;
  {
    auto file = File::create(folder / "new");
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->write_all("fresh bytes").has_value());
    ASSERT_TRUE(file->sync().has_value());
    // Closed explicitly so that a failure to close shows up; the destructor would drop it.
    ASSERT_TRUE(file->close().has_value());
  }
  testing::write_file(folder / "old", "stale");
  ASSERT_TRUE(rename_replace(folder / "new", folder / "old").has_value());
  EXPECT_EQ(testing::read_file(folder / "old"), "fresh bytes");
  // The old name must be gone, which tells a move from a copy.
  EXPECT_EQ(list(folder.path()), (std::set<std::string>{"old"}));

  auto file = File::open_read(folder / "old");
  ASSERT_TRUE(file.has_value());
  // Smaller than the 11 bytes in the file, so a single read has to stop at 4.
  char buffer[4];
  auto got = file->read(buffer, sizeof buffer);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::string(buffer, *got), "fres");
}

TEST(Files, IdentityIsTheSameObjectWhateverThePath) {
  testing::ScratchFolder folder;
  testing::write_file(folder / "sub/x", "1");
  auto direct = file_identity(folder / "sub");
  auto roundabout = file_identity(folder / "sub/../sub");
  auto other = file_identity(folder / "sub/x");
  ASSERT_TRUE(direct && roundabout && other);
  EXPECT_EQ(*direct, *roundabout);
  EXPECT_NE(*direct, *other);
}

TEST(Files, CreateFolders) {
  testing::ScratchFolder folder;
  ASSERT_TRUE(create_folders(folder / "a/b/c").has_value());
  // The second call finds the folder in place and must succeed too, whereas create_folder below
  // must refuse.
  ASSERT_TRUE(create_folders(folder / "a/b/c").has_value());
  EXPECT_EQ(*entry_kind(folder / "a/b/c", true), EntryKind::folder);
  auto again = create_folder(folder / "a");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(kind_of_os_error(again.error().code), ErrorKind::already_exists);
}

// A file where a folder has to be is an error, whether it is the folder
// asked for or one above it.
TEST(Files, CreateFoldersFailsOnAFileInTheWay) {
  // For "file" the creation itself fails on the existing name. For "file/below" the recursion
  // meets the same error on the parent and passes it up before the child is tried, so both cases
  // end in already_exists.
  for (std::string wanted : {"file", "file/below"}) {
    SCOPED_TRACE(wanted);
    testing::ScratchFolder folder;
    testing::write_file(folder / "file", "in the way");
    auto created = create_folders(folder / wanted);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(kind_of_os_error(created.error().code), ErrorKind::already_exists);
    EXPECT_EQ(*entry_kind(folder / "file", false), EntryKind::file);
  }
}

}  // namespace
}  // namespace tessel
