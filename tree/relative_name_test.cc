/*
 * Checks the name that name_relative_to gives for a path at or below a root, and the two inputs
 * that give nullopt: a path outside the root and a component that cannot be turned into UTF-8.
 */
#include <gtest/gtest.h>

#include "tree/relative_name.h"

namespace tessel {
namespace {

// Paths built the way the walk builds them: the root with names appended.
TEST(NameRelativeTo, JoinsTheComponentsBelowTheRootWithSlashes) {
  Path root = path_from_utf8("work") / path_from_utf8("pkg");
  struct Case {
    Path path;
    const char* name;
  };
  const Case cases[] = {
      {root, ""},
      {root / path_from_utf8("init.lua"), "init.lua"},
      {root / path_from_utf8("scripts") / path_from_utf8("Core.LUA"), "scripts/Core.LUA"},
      {root / path_from_utf8("a") / path_from_utf8("L") / path_from_utf8("b"), "a/L/b"},
      {root / path_from_utf8("\xC3\xA9t\xC3\xA9 d'hiver"), "\xC3\xA9t\xC3\xA9 d'hiver"},
  };
  for (const auto& c : cases) {
    auto name = name_relative_to(root, c.path);
    // Stops the test on nullopt, since the next line dereferences the optional.
    ASSERT_TRUE(name) << c.name;
    EXPECT_EQ(*name, c.name);
  }
}

TEST(NameRelativeTo, RootWithATrailingSeparator) {
  // Appending an empty component ends the root in a separator; the name must still be "x", not
  // "/x".
  Path root = path_from_utf8("pkg") / "";
  EXPECT_EQ(name_relative_to(root, root / path_from_utf8("x")), "x");
}

TEST(NameRelativeTo, PathOutsideTheRootHasNoName) {
  EXPECT_EQ(name_relative_to(path_from_utf8("pkg"), path_from_utf8("other") / path_from_utf8("x")), std::nullopt);
}

TEST(NameRelativeTo, NameThatIsNotValidTextHasNoName) {
  // Both literals end right after the escape, and "b" is added at run time: a hex escape takes in
  // all hex digits that follow, so "\xFFb" would be read as the single value 0xFFB.
  Path root = path_from_utf8("pkg");
#ifdef _WIN32
  Path bad = root / Path(std::wstring(L"a\xD800") + L"b");  // an unpaired surrogate
#else
  Path bad = root / Path(std::string("a\xFF") + "b");  // not UTF-8
#endif
  EXPECT_EQ(name_relative_to(root, bad), std::nullopt);
  EXPECT_EQ(name_relative_to(root, bad / path_from_utf8("below")), std::nullopt);
}

}  // namespace
}  // namespace tessel
