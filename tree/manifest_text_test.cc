/*
 * Compares the output of manifest_text with exact bytes: the punctuation, the order of the entries
 * and the escapes.
 */
#include "tree/manifest_text.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(ManifestText, EmptyMapIsTwoBraces) { EXPECT_EQ(manifest_text({}), "{}"); }

// The order is that of the byte values: "Z" (5A) comes before "a" (61), and after "a" come "."
// (2E), "/" (2F) and "0" (30).
TEST(ManifestText, EntriesAreCompactAndInByteOrder) {
  HashManifest manifest{{"a0", "3"}, {"a/b", "2"}, {"a.lua", "1"}, {"Z.lua", "0"}, {"a.txt", "4"}};
  EXPECT_EQ(manifest_text(manifest), R"({"Z.lua":"0","a.lua":"1","a.txt":"4","a/b":"2","a0":"3"})");
}

TEST(ManifestText, DigestTextsAreWrittenAsTheyAre) {
  HashManifest manifest{{"tessel.ver", std::string(128, 'A')}, {"x", placeholder_digest}};
  EXPECT_EQ(manifest_text(manifest),
            "{\"tessel.ver\":\"" + std::string(128, 'A') + "\",\"x\":\"" + std::string(128, '-') + "\"}");
}

struct EscapeCase {
  std::string text;
  std::string written;
};

TEST(ManifestText, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  const EscapeCase cases[] = {
      {"\"", R"(\")"},
      {"\\", R"(\\)"},
      {"\b", R"(\b)"},
      {"\t", R"(\t)"},
      {"\n", R"(\n)"},
      {"\f", R"(\f)"},
      {"\r", R"(\r)"},
      {std::string(1, '\0'), R"(\u0000)"},
      {"\x01", R"(\u0001)"},
      {"\x0b", R"(\u000b)"},
      {"\x1f", R"(\u001f)"},
      {"/", "/"},
      {"\x7f", "\x7f"},
      {" ", " "},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5"},
  };
  for (const auto& c : cases) {
    // The text serves as key and value at once, so both have to be escaped alike.
    EXPECT_EQ(manifest_text({{c.text, c.text}}), "{\"" + c.written + "\":\"" + c.written + "\"}")
        << "text " << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace tessel
