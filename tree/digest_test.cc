/*
 * Checks file digests against three independent sources: published values, the same bytes hashed
 * in one piece, and the b2sum program where it is installed. Each test writes its files to a
 * scratch folder, runs digest_file on them and compares the upper-case text, so reading, hashing
 * and formatting are covered together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/process.h"
#include "platform/test_support.h"
#include "tree/blake2b.h"
#include "tree/digest_file.h"
#include "tree/digest_text.h"

namespace tessel {
namespace {

using testing::ScratchFolder;
using testing::write_file;

// Bytes that differ from one buffer-full to the next, so a buffer fed twice
// or a short read fed whole would change the digest.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  // The second term shifts the pattern at each 4096 bytes: byte 0 is 0, while byte 4096 is (28672
  // + 1) % 251 = 59.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) % 251);
  return bytes;
}

// Hashes everything in a single update, so the result cannot depend on how a file is split into
// buffers.
DigestText one_piece_digest(const std::string& bytes) {
  Blake2b512 state;
  state.update(bytes.data(), bytes.size());
  return digest_text_of(state.finish());
}

// 0x00 and 0x0F catch a lost leading zero, 0x10 catches swapped digits.
TEST(DigestText, TwoUpperCaseDigitsPerByteHighDigitFirst) {
  const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF, 0x10};
  EXPECT_EQ(digest_text_of(bytes), "000FA5FF10");
}

struct KnownDigest {
  const char* label;
  std::string bytes;
  const char* digest;
};

// Reference digests of BLAKE2b-512 (the empty input, and the "abc" example of
// RFC 7693's appendix A).
TEST(DigestFile, GivesTheReferenceDigests) {
  const KnownDigest cases[] = {
      {"empty", "",
       "786A02F742015903C6C6FD852552D272912F4740E15847618A86E217F71F5419D25E1031AFEE585313896444934EB04B903A685B1448B75"
       "5D"
       "56F701AFE9BE2CE"},
      {"abc", "abc",
       "BA80A53F981C4D0D6A2797B69F12F6E94C212F14685AC4B74B12BB6FDBFFA2D17D87C5392AAB792DC252D5DE4533CC9518D38AA8DBF1925"
       "A"
       "B92386EDD4009923"},
  };
  ScratchFolder folder;
  for (const auto& known : cases) {
    write_file(folder / known.label, known.bytes);
    auto digest = digest_file(folder / known.label);
    ASSERT_TRUE(digest) << known.label;
    EXPECT_EQ(digest_text_of(*digest), known.digest) << known.label;
  }
}

TEST(DigestFile, FileLargerThanTheBufferGivesTheOnePieceDigest) {
  ScratchFolder folder;
  // The sizes are 4095, 4096, 4097 and 12305: just short of a buffer, exactly full so that the
  // next read gives 0, one byte over, and several buffers with a short tail.
  for (std::size_t size :
       {digest_buffer_size - 1, digest_buffer_size, digest_buffer_size + 1, 3 * digest_buffer_size + 17}) {
    std::string bytes = patterned(size);
    write_file(folder / "big", bytes);
    auto digest = digest_file(folder / "big");
    ASSERT_TRUE(digest) << size;
    EXPECT_EQ(digest_text_of(*digest), one_piece_digest(bytes)) << size;
  }
}

TEST(DigestFile, MissingFileIsTheOpenError) {
  ScratchFolder folder;
  auto digest = digest_file(folder / "absent");
  ASSERT_FALSE(digest);
  // The code of the failed open must come through digest_file unchanged.
  EXPECT_EQ(digest.error().code, os_code_not_found());
}

// coreutils' b2sum prints the same digest in lower case.
TEST(DigestFile, EqualsWhatB2sumPrintsInUpperCase) {
  auto b2sum = find_on_search_path("b2sum");
  if (!b2sum) GTEST_SKIP() << "b2sum is not on this system's search path";
  ScratchFolder folder;
  const std::pair<const char*, std::string> files[] = {
      {"zero-bytes", ""},
      {"one-buffer", patterned(digest_buffer_size)},
      {"beyond-the-buffer", patterned(5 * digest_buffer_size + 1234)},
      {"text", "local t = {}\r\nreturn t\n"},
  };
  for (const auto& [name, bytes] : files) {
    write_file(folder / name, bytes);
    auto printed = testing::run_captured(*b2sum, {name}, folder.path());
    ASSERT_EQ(printed.status, 0) << printed.err;
    // 64 bytes make 128 digits; the file name that b2sum prints after them is cut off. The
    // assertion keeps a short output from being compared as if it were a digest.
    ASSERT_GE(printed.out.size(), 128u);
    std::string expected = printed.out.substr(0, 128);
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    auto digest = digest_file(folder / name);
    ASSERT_TRUE(digest) << name;
    EXPECT_EQ(digest_text_of(*digest), expected) << name;
  }
}

}  // namespace
}  // namespace tessel
