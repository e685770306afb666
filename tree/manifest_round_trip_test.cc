/*
 * Checks that read_manifest undoes manifest_text: random maps are written, read back in pieces of
 * random size and compared with the map they came from.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tree/manifest_reader.h"
#include "tree/manifest_text.h"

namespace tessel {
namespace {

// Characters a generated text is made of: every one that needs an escape,
// plain ASCII, "/" and U+007F, and non-ASCII characters of two, three and
// four bytes in UTF-8.
const std::string alphabet[] = {
    "\"", "\\", "\b", "\t", "\n", "\f", "\r", std::string(1, '\0'), "\x01", "\x1f",
    "a", "Z", "0", " ", "/", ".", "\x7f", "\xc3\xa9", "\xd0\x9f", "\xe2\x82\xac",
    "\xef\xbf\xbf", "\xf0\x9f\x8e\xb5", "\xf4\x8f\xbf\xbf",
};

// max_length counts entries of the alphabet, not bytes: 12 of them can take 48 bytes. The length
// may be 0, so empty keys and values occur.
std::string random_text(std::mt19937& random, std::size_t max_length) {
  std::uniform_int_distribution<std::size_t> length(0, max_length);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
  std::string text;
  for (std::size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
  return text;
}

TEST(ManifestRoundTrip, ReadingTheTextGivesTheSameMap) {
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 random(20261219);
  std::uniform_int_distribution<std::size_t> entries(0, 40);
  std::uniform_int_distribution<std::size_t> piece_size(1, 64);
  for (int round = 0; round < 300; ++round) {
    HashManifest manifest;
    // A key drawn twice replaces the earlier entry, so the map may hold fewer than n entries.
    for (std::size_t n = entries(random); n > 0; --n) manifest[random_text(random, 12)] = random_text(random, 20);
    // Every third round adds a value of 128 characters, far longer than most random ones.
    if (round % 3 == 0) manifest["tessel/a/" + random_text(random, 4)] = std::string(128, 'F');
    std::string text = manifest_text(manifest);
    std::size_t piece = piece_size(random);
    MemorySource source(text, piece);
    auto result = read_manifest(source);
    ASSERT_TRUE(result) << testing::PrintToString(text) << ": " << result.error().diagnostic();
    ASSERT_EQ(*result, manifest) << testing::PrintToString(text) << " in pieces of " << piece;
  }
}

}  // namespace
}  // namespace tessel
