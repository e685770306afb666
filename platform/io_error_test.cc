/*
 * Checks the texts of I/O errors in two ways. Errors built by hand are compared with texts written
 * out in full, including the escapes of the diagnostic form. Failures provoked in the real system
 * are compared with texts put together from the system's own message and code, as these differ
 * between systems and languages. Cases that need a certain platform or the right to run a child as
 * another user are compiled or skipped accordingly.
 */
#include "platform/io_error.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/files.h"
#include "platform/test_support.h"

namespace tessel {
namespace {

// An error of a kind alone has no message of its own, so its display form must equal the short
// description.
TEST(IoErrorTexts, KindsAndTheirTexts) {
  struct Case {
    ErrorKind kind;
    std::string name;
    std::string description;
  };
  const std::vector<Case> cases{
      {ErrorKind::not_found, "NotFound", "entity not found"},
      {ErrorKind::permission_denied, "PermissionDenied", "permission denied"},
      {ErrorKind::already_exists, "AlreadyExists", "entity already exists"},
      {ErrorKind::invalid_input, "InvalidInput", "invalid input parameter"},
      {ErrorKind::timed_out, "TimedOut", "timed out"},
      {ErrorKind::other, "Other", "other os error"},
      {ErrorKind::unexpected_eof, "UnexpectedEof", "unexpected end of file"},
  };
  for (const auto& c : cases) {
    IoError error = IoError::of_kind(c.kind);
    EXPECT_EQ(error.short_description(), c.description);
    EXPECT_EQ(error.display(), c.description);
    EXPECT_EQ(error.diagnostic(), "Kind(" + c.name + ")");
  }
}

TEST(IoErrorTexts, OwnTextAndNestedError) {
  IoError own = IoError::with_text(ErrorKind::invalid_data, "stream did not contain valid UTF-8");
  EXPECT_EQ(own.short_description(), "stream did not contain valid UTF-8");
  EXPECT_EQ(own.display(), "stream did not contain valid UTF-8");
  EXPECT_EQ(own.diagnostic(), "Custom { kind: InvalidData, error: \"stream did not contain valid UTF-8\" }");

  // The nested diagnostic form must appear without quotation marks, and the display form must come
  // from the nested error alone.
  IoError nested = IoError::wrapping(ErrorKind::other, "Timeout(30s)", "operation timed out");
  EXPECT_EQ(nested.diagnostic(), "Custom { kind: Other, error: Timeout(30s) }");
  EXPECT_EQ(nested.display(), "operation timed out");
}

TEST(IoErrorTexts, QuotingInDiagnosticForms) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // The text with a zero byte is given its length, 5, because building it from the bare literal
  // would stop at the zero. The pair C2 85 must become one escape, while the longer characters in
  // the last but one case must come through unchanged, as must the apostrophe.
  const std::vector<Case> cases{
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\path", "\"C:\\\\path\""},
      {"line\r\nnext\tcell", "\"line\\r\\nnext\\tcell\""},
      {std::string("nul\0x", 5), "\"nul\\0x\""},
      {"bell\x07 del\x7f", "\"bell\\u{7} del\\u{7f}\""},
      {"\xc2\x85 next line", "\"\\u{85} next line\""},
      {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},
      {"it's", "\"it's\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted_for_diagnostic(c.text), c.quoted) << c.text;
}

// A code that the mapping does not list must still give a usable error, of the kind other.
TEST(IoErrorTexts, UnknownCodeIsOther) {
  IoError error = IoError::from_os(OsError{987654});
  EXPECT_EQ(error.kind(), ErrorKind::other);
  EXPECT_EQ(error.short_description(), "other os error");
}

// Real failures of the system, checked against the forms their code gives.
struct RealFailure {
  std::string name;
  // Gets a fresh folder, makes one call fail there and returns the system's code for it.
  std::function<OsError(const testing::ScratchFolder&)> provoke;
  ErrorKind kind;
};

// If the call succeeds against expectation, the test is marked as failed and code 0 is returned,
// since a result that holds a value has no error to read.
OsError error_of(OsResult<File> result) {
  EXPECT_FALSE(result.has_value());
  return result ? OsError{} : result.error();
}

TEST(IoErrorTexts, RealFailuresOfTheSystem) {
  // The same mistake can map onto different kinds: opening a folder as a file is permission_denied
  // on Windows but other on POSIX, where its code is not in the mapping.
  const std::vector<RealFailure> cases{
      {"missing file", [](const auto& f) { return error_of(File::open_read(f / "absent")); }, ErrorKind::not_found},
      {"missing folder on the way",
       [](const auto& f) { return error_of(File::create(f / "absent/child")); }, ErrorKind::not_found},
#ifdef _WIN32
      // Windows refuses to open a folder as a file with access denied.
      {"folder where a file is expected",
       [](const auto& f) { return error_of(File::create(f.path())); }, ErrorKind::permission_denied},
      {"sharing violation",
       [](const auto& f) {
         // The file must exist before it is held, and the hold lasts until the return value has
         // been worked out, so the open runs against it. The resulting sharing violation is not a
         // listed code and counts as other.
         testing::write_file(f / "held", "x");
         testing::ExclusiveHold hold(f / "held");
         EXPECT_TRUE(hold.exclusive());
         return error_of(File::open_read(f / "held"));
       },
       ErrorKind::other},
#else
      {"folder where a file is expected",
       [](const auto& f) { return error_of(File::create(f.path())); }, ErrorKind::other},
      {"a file used as a folder",
       [](const auto& f) {
         // The path goes through a regular file as if it were a folder. That fails with ENOTDIR,
         // not ENOENT, and so maps onto other.
         testing::write_file(f / "plain", "x");
         return error_of(File::open_read(f / "plain/inner"));
       },
       ErrorKind::other},
#endif
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that files left by one cannot change how the next one fails.
    testing::ScratchFolder folder;
    OsError os = c.provoke(folder);
    IoError error = IoError::from_os(os);
    // Asked of the system rather than written out, because the wording depends on the platform and
    // its language.
    std::string message = os_error_message(os.code);
    EXPECT_EQ(error.kind(), c.kind) << c.name;
    EXPECT_FALSE(message.empty()) << c.name;
    // A line break left at the end would split the display form before its " (os error N)" part.
    EXPECT_NE(message.back(), '\n') << c.name;
    EXPECT_EQ(error.short_description(), kind_description(c.kind)) << c.name;
    EXPECT_EQ(error.display(), message + " (os error " + std::to_string(os.code) + ")") << c.name;
    EXPECT_EQ(error.diagnostic(), "Os { code: " + std::to_string(os.code) + ", kind: " +
                                      std::string(kind_name(c.kind)) + ", message: " +
                                      quoted_for_diagnostic(message) + " }")
        << c.name;
  }
}

TEST(IoErrorTexts, PermissionDeniedForAnUnprivilegedUser) {
  // The denial can only be provoked from a child with fewer rights: root may read the file
  // whatever its permission bits say.
  if (!testing::can_run_unprivileged()) GTEST_SKIP() << "needs root to run a child as an unprivileged user";
  testing::ScratchFolder folder;
  testing::write_file(folder / "secret", "x");
  // Only the owner may read the file, while the folder is opened to everyone. The child can thus
  // reach the file, and the denial comes from the file itself.
  std::filesystem::permissions(folder / "secret", std::filesystem::perms::owner_read);
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  auto run = testing::run_captured(testing::sibling_program("failure_probe"),
                                   {"open", path_to_utf8(folder / "secret")}, folder.path(),
                                   testing::RunOptions{true, {}});
  std::string message = os_error_message(os_code_permission_denied());
  std::string code = std::to_string(os_code_permission_denied());
  // The probe is expected to end normally, because it reports the failed open in its output rather
  // than in its status.
  EXPECT_EQ(run.status, 0);
  // The output holds the short description, the display form and the diagnostic form, one to a
  // line.
  EXPECT_EQ(run.out, "permission denied\n" + message + " (os error " + code + ")\nOs { code: " + code +
                         ", kind: PermissionDenied, message: " + quoted_for_diagnostic(message) + " }\n");
}

#ifdef _WIN32
TEST(IoErrorTexts, MessageTextFallbackForACodeWithoutText) {
  // 0x7ffffff0 is 2147483632 in decimal, the number expected in the fallback text.
  std::string message = os_error_message(0x7ffffff0);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // second error number is left open.
  EXPECT_EQ(message.rfind("OS Error 2147483632 (FormatMessageW() returned error ", 0), 0u) << message;
  EXPECT_EQ(message.back(), ')');
}
#endif

}  // namespace
}  // namespace tessel
