/*
 * Fixes what read_manifest accepts, what it rejects and how far it reads. The tables of texts go
 * through read_text, which serves them from a MemorySource; the accepted and rejected texts are
 * each read once for every entry in piece_sizes, and the result has to be the same each time. The
 * tests of failed, interrupted and surplus reads use ScriptedSource instead, which replays pieces
 * and errors in order and counts the calls. Rejections are compared by message, line and column,
 * and the diagnostic form of the error is checked on its own.
 */
#include "tree/manifest_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace tessel {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ManifestReadError; inside the unnamed namespace below it would not be found for failure
// messages.
void PrintTo(const ManifestReadError& error, std::ostream* out) { *out << error.diagnostic(); }

namespace {

// Piece sizes every case is read with: the reader must give the same result
// however the stream is cut.
constexpr std::size_t piece_sizes[] = {1, 2, 3, 7, 4096};

// The source only views text, so the caller's bytes have to live until this returns.
Expected<HashManifest, ManifestReadError> read_text(std::string_view text, std::size_t piece_size) {
  MemorySource source(text, piece_size);
  return read_manifest(source);
}

struct AcceptCase {
  std::string text;
  HashManifest manifest;
};

// A repeated key keeps its last value: "a" given as "1" and then "2" reads as "2". Empty keys and
// values are valid, and white space may stand around every token, before the object and after it.
TEST(ReadManifest, AcceptsObjectsOfStrings) {
  const AcceptCase cases[] = {
      {"{}", {}},
      {" \t\r\n{ \t\r\n} \t\r\n", {}},
      {R"({"a":"1"})", {{"a", "1"}}},
      {"{\"a\":\"1\"}\n", {{"a", "1"}}},
      {" { \"a\" : \"1\" , \"b\"\n:\n\"2\" } ", {{"a", "1"}, {"b", "2"}}},
      {R"({"a":"1","a":"2"})", {{"a", "2"}}},
      {R"({"b":"x","a":"y","b":"z"})", {{"a", "y"}, {"b", "z"}}},
      {R"({"":""})", {{"", ""}}},
      {R"({"\"\\\/\b\f\n\r\t":"x"})", {{"\"\\/\b\f\n\r\t", "x"}}},
      {R"({"\u0000\u001f\u0041\u00e9\u20AC":"x"})", {{std::string("\0\x1f" "A\xc3\xa9\xe2\x82\xac", 8), "x"}}},
      {R"({"\uD83C\uDFB5":"\ud83c\udfb5"})", {{"\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5"}}},
      {"{\"caf\xc3\xa9\":\"\xe2\x82\xac\xf0\x9f\x8e\xb5\xf4\x8f\xbf\xbf\x7f\"}",
       {{"caf\xc3\xa9", "\xe2\x82\xac\xf0\x9f\x8e\xb5\xf4\x8f\xbf\xbf\x7f"}}},
      {"{\"tessel/tessel.ver\":\"" + std::string(128, '-') + "\"}", {{"tessel/tessel.ver", std::string(128, '-')}}},
  };
  for (const auto& c : cases) {
    // With pieces of one byte, each escape, surrogate pair and multi-byte character is split
    // between reads, so the reader has to carry its state across them. At 4096 the source makes no
    // cut, as each text here is shorter.
    for (std::size_t piece : piece_sizes) {
      auto result = read_text(c.text, piece);
      // Has to end the test on failure, because the next check uses the map that only a successful
      // result holds.
      ASSERT_TRUE(result) << testing::PrintToString(c.text) << " in pieces of " << piece << ": "
                          << result.error().diagnostic();
      EXPECT_EQ(*result, c.manifest) << testing::PrintToString(c.text) << " in pieces of " << piece;
    }
  }
}

// One rejected text with its exact error. Lines count from 1; a line feed raises the line and sets
// the column back to 0, so a raw line feed inside a string is reported at column 0 of the next
// line. A number ends only when the byte after it is seen, so {"a":1} is reported at column 7, the
// closing brace, and not at column 6. Malformed UTF-8 is reported at the first byte that cannot
// fit: F5 can start no character and fails at once, while E0 9F fails on its second byte.
struct RejectCase {
  std::string text;
  std::string message;
  std::uint64_t line;
  std::uint64_t column;
};

// Has to be defined before reject_cases, which copies it while both are initialised in the order
// they are written. The string holds one backslash before each "u"; the diagnostic form doubles
// it.
const std::string control_character = "control character (\\u0000-\\u001F) found while parsing a string";

// The column counts every byte read on the line, the one that shows the
// violation included.
const RejectCase reject_cases[] = {
    // Where the stream ends.
    {"", "EOF while parsing a value", 1, 0},
    {" \n ", "EOF while parsing a value", 2, 1},
    {R"({"a":)", "EOF while parsing a value", 1, 5},
    {R"({"a":"b",)", "EOF while parsing a value", 1, 9},
    {"{", "EOF while parsing an object", 1, 1},
    {R"({"a")", "EOF while parsing an object", 1, 4},
    {R"({"a":"b")", "EOF while parsing an object", 1, 8},
    {R"({"a)", "EOF while parsing a string", 1, 3},
    {R"({"a\)", "EOF while parsing a string", 1, 4},
    {R"({"\u12)", "EOF while parsing a string", 1, 6},
    {R"({"\ud83c)", "EOF while parsing a string", 1, 8},
    {R"({"\ud83c\)", "EOF while parsing a string", 1, 9},
    {"{\"\xc3", "EOF while parsing a string", 1, 3},
    {"nul", "EOF while parsing a value", 1, 3},
    {"-", "EOF while parsing a value", 1, 1},
    {R"({"a":1.)", "EOF while parsing a value", 1, 7},
    {R"({"a":1e+)", "EOF while parsing a value", 1, 8},
    // What stands where the object must be.
    {"[]", "invalid type: sequence, expected a map", 1, 1},
    {R"("a\"b")", R"(invalid type: string "a\"b", expected a map)", 1, 6},
    {"null", "invalid type: null, expected a map", 1, 4},
    {"true", "invalid type: boolean `true`, expected a map", 1, 4},
    {"false", "invalid type: boolean `false`, expected a map", 1, 5},
    {"12 ", "invalid type: integer `12`, expected a map", 1, 3},
    {"\xef\xbb\xbf{}", "expected value", 1, 1},
    {"}", "expected value", 1, 1},
    {"nulL", "expected value", 1, 4},
    {"-x", "expected value", 1, 2},
    // What stands where a value must be.
    {R"({"a":1})", "invalid type: integer `1`, expected a string", 1, 7},
    {"{\"a\":\n  -7\n}", "invalid type: integer `-7`, expected a string", 3, 0},
    {R"({"a":null})", "invalid type: null, expected a string", 1, 9},
    {R"({"a":false})", "invalid type: boolean `false`, expected a string", 1, 10},
    {R"({"a":{"b":"c"}})", "invalid type: map, expected a string", 1, 6},
    {R"({"a":["b"]})", "invalid type: sequence, expected a string", 1, 6},
    {R"({"a":x})", "expected value", 1, 6},
    {R"({"a":'b'})", "expected value", 1, 6},
    {R"({"a":tru})", "expected value", 1, 9},
    {R"({"a":1.x})", "expected value", 1, 8},
    {R"({"a":.5})", "expected value", 1, 6},
    // Between the tokens of the object.
    {R"({"a" "b"})", "expected `:`", 1, 6},
    {R"({"a"="b"})", "expected `:`", 1, 5},
    {R"({"a":"b" "c":"d"})", "expected `,` or `}`", 1, 10},
    {R"({"a":"b"])", "expected `,` or `}`", 1, 9},
    {R"({a:"b"})", "key must be a string", 1, 2},
    {R"({1:"b"})", "key must be a string", 1, 2},
    {R"({"a":"b",,})", "key must be a string", 1, 10},
    {R"({,})", "key must be a string", 1, 2},
    {R"({"a":"b",})", "trailing comma", 1, 10},
    {"{\"a\":\"b\" ,\n }", "trailing comma", 2, 2},
    {"{} x", "trailing characters", 1, 4},
    {"{}{}", "trailing characters", 1, 3},
    {"{}\n\xef\xbb\xbf", "trailing characters", 2, 1},
    // Inside strings.
    {R"({"\x":"b"})", "invalid escape", 1, 4},
    {R"({"\U0041":"b"})", "invalid escape", 1, 4},
    {R"({"\u00g1":"b"})", "invalid escape", 1, 7},
    {R"({"\ud83c\uzzzz":"b"})", "invalid escape", 1, 11},
    {"{\"a\tb\":\"c\"}", control_character, 1, 4},
    {"{\"a\":\"b\nc\"}", control_character, 2, 0},
    {std::string("{\"\0\":\"\"}", 8), control_character, 1, 3},
    {R"({"\udfb5":"b"})", "lone leading surrogate in hex escape", 1, 8},
    {R"({"\ud83c\u0041":"b"})", "lone leading surrogate in hex escape", 1, 14},
    {R"({"\ud83c\ud83c":"b"})", "lone leading surrogate in hex escape", 1, 14},
    {R"({"\ud83cx":"b"})", "unexpected end of hex escape", 1, 9},
    {R"({"\ud83c\n":"b"})", "unexpected end of hex escape", 1, 10},
    {R"({"\ud83c":"b"})", "unexpected end of hex escape", 1, 9},
    {"{\"\xff\":\"b\"}", "invalid unicode code point", 1, 3},
    {"{\"\x80\":\"b\"}", "invalid unicode code point", 1, 3},
    {"{\"\xc0\xaf\":\"b\"}", "invalid unicode code point", 1, 3},
    {"{\"\xc3\":\"b\"}", "invalid unicode code point", 1, 4},
    {"{\"a\":\"\xe0\x9f\xbf\"}", "invalid unicode code point", 1, 8},
    {"{\"a\":\"\xed\xa0\x80\"}", "invalid unicode code point", 1, 8},
    {"{\"a\":\"\xf4\x90\x80\x80\"}", "invalid unicode code point", 1, 8},
    {"{\"a\":\"\xf0\x9f\x8e\"}", "invalid unicode code point", 1, 10},
    {"{\"a\":\"\xf5\x80\x80\x80\"}", "invalid unicode code point", 1, 7},
};

// The position has to be independent of the piece size too, so line and column must be counted
// over the whole stream and not within one piece.
TEST(ReadManifest, StopsAtTheFirstViolation) {
  for (const auto& c : reject_cases) {
    for (std::size_t piece : piece_sizes) {
      auto result = read_text(c.text, piece);
      ASSERT_FALSE(result) << testing::PrintToString(c.text) << " in pieces of " << piece;
      // The extra parentheses keep the commas inside the braces from splitting the macro's
      // arguments.
      EXPECT_EQ(result.error(), (ManifestReadError{c.message, c.line, c.column}))
          << testing::PrintToString(c.text) << " in pieces of " << piece << ": " << result.error().diagnostic();
    }
  }
}

// found is the part of the message between "invalid type: " and ", expected".
struct NumberCase {
  std::string number;
  std::string found;
};

// A number without fraction or exponent stays an integer from -9223372036854775808 to
// 18446744073709551615; one step outside that range it becomes floating point and loses digits, so
// 18446744073709551616 is shown as 18446744073709552000.0. "-0" is floating point as well, which
// keeps its sign. Too large an exponent gives inf and too small a one gives zero with its sign,
// rather than an error of their own. Floating-point values are written out without an exponent, so
// 15e-5 becomes 0.00015.
TEST(ReadManifest, NamesNumbersByTheirValue) {
  const NumberCase cases[] = {
      {"0", "integer `0`"},
      {"1", "integer `1`"},
      {"-1", "integer `-1`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"18446744073709551616", "floating point `18446744073709552000.0`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"-9223372036854775809", "floating point `-9223372036854776000.0`"},
      {"-0", "floating point `-0.0`"},
      {"1.5", "floating point `1.5`"},
      {"1.0", "floating point `1.0`"},
      {"1e3", "floating point `1000.0`"},
      {"1E+3", "floating point `1000.0`"},
      {"15e-5", "floating point `0.00015`"},
      {"-1.0e+28", "floating point `-10000000000000000000000000000.0`"},
      {"0.1", "floating point `0.1`"},
      {"123.456e1", "floating point `1234.56`"},
      {"1e400", "floating point `inf`"},
      {"-1e400", "floating point `-inf`"},
      {"0.000001e-400", "floating point `0.0`"},
      {"-1e-400", "floating point `-0.0`"},
      {"1e99999999999999999999", "floating point `inf`"},
      {"100000000000000000000000000000000000000000000e-30", "floating point `100000000000000.0`"},
  };
  for (const auto& c : cases) {
    // Each number is read as the value of a key, where "}" ends it, and as the whole text, where
    // the end of the stream does. The kind found must be the same; only the expected type differs.
    for (std::string text : {"{\"a\":" + c.number + "}", c.number}) {
      bool top = text == c.number;
      auto result = read_text(text, 4096);
      ASSERT_FALSE(result) << text;
      EXPECT_EQ(result.error().message, "invalid type: " + c.found + ", expected " + (top ? "a map" : "a string"));
    }
  }
}

TEST(ManifestReadError, DiagnosticFormQuotesTheMessage) {
  EXPECT_EQ((ManifestReadError{"trailing comma", 1, 10}).diagnostic(), R"(Error("trailing comma", line: 1, column: 10))");
  // The message already holds escaped quotation marks, and the diagnostic form escapes it again:
  // the backslash and quotation mark in a\"b become three backslashes and a quotation mark.
  EXPECT_EQ((ManifestReadError{R"(invalid type: string "a\"b", expected a map)", 1, 6}).diagnostic(),
            R"(Error("invalid type: string \"a\\\"b\", expected a map", line: 1, column: 6))");
  EXPECT_EQ((ManifestReadError{control_character, 12, 345}).diagnostic(),
            R"(Error("control character (\\u0000-\\u001F) found while parsing a string", line: 12, column: 345))");
  EXPECT_EQ((ManifestReadError{"timed out", 0, 0}).diagnostic(), R"(Error("timed out", line: 0, column: 0))");
}

// Hands out scripted pieces and errors in turn; ends after the last.
class ScriptedSource final : public ByteSource {
 public:
  using Step = Expected<std::string, IoError>;
  explicit ScriptedSource(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {}

  // A step is handed over whole and not spread over several reads, so it has to fit in the buffer
  // the reader offers.
  Expected<std::size_t, IoError> read(std::span<char> buffer) override {
    ++reads;
    // Zero bytes mean the end of the stream, and later calls give the same.
    if (steps_.empty()) return std::size_t{0};
    Step step = std::move(steps_.front());
    // The step is taken off before it is looked at, so a scripted error is given once and the next
    // read goes on with the step after it.
    steps_.pop_front();
    if (!step) return Unexpected{step.error()};
    EXPECT_LE(step->size(), buffer.size());
    std::copy(step->begin(), step->end(), buffer.begin());
    return step->size();
  }

  // Counts every call, those that give an error or the end included.
  int reads = 0;

 private:
  std::deque<Step> steps_;
};

using Step = ScriptedSource::Step;

TEST(ReadManifest, FailedReadGivesTheErrorsDisplayFormAtLineAndColumnZero) {
  const IoError failures[] = {
      IoError::with_text(ErrorKind::timed_out, "timed out"),
      IoError::of_kind(ErrorKind::unexpected_eof),
      IoError::from_os(OsError{os_code_not_found()}),
      IoError::wrapping(ErrorKind::other, "Error { kind: Io(Custom { kind: InvalidData, error: \"corrupt deflate stream\" }), url: None }",
                        "corrupt deflate stream"),
  };
  // The failure comes at the start, inside a string, inside a number, and
  // after the object while trailing white space is checked.
  const std::string prefixes[] = {"", "{\"a\":\n\"b", "[", "{\"a\":12", "{}\n"};
  for (const auto& failure : failures) {
    for (const auto& prefix : prefixes) {
      // The piece after the failure would complete the second prefix to a valid object, so a
      // reader that carried on after the error would be caught accepting it.
      std::vector<Step> steps{Step(Unexpected{failure}), Step("\"}")};
      // An empty step would give zero bytes and so read as the end of the stream; the empty prefix
      // is therefore left out and the failure comes first.
      if (!prefix.empty()) steps.insert(steps.begin(), Step(prefix));
      ScriptedSource source(steps);
      auto result = read_manifest(source);
      ASSERT_FALSE(result) << prefix;
      if (prefix == "[") {
        // The array is a violation before any more is read.
        EXPECT_EQ(result.error().message, "invalid type: sequence, expected a map");
        EXPECT_EQ(source.reads, 1);
        continue;
      }
      EXPECT_EQ(result.error(), (ManifestReadError{failure.display(), 0, 0})) << prefix;
    }
  }
}

// Two interruptions in a row show that the read is repeated as often as asked, not just once, and
// that the text on both sides joins without loss.
TEST(ReadManifest, RepeatsAnInterruptedRead) {
  ScriptedSource source({Step("{\"a\":"), Step(Unexpected{IoError::of_kind(ErrorKind::interrupted)}),
                         Step(Unexpected{IoError::of_kind(ErrorKind::interrupted)}), Step("\"b\"}")});
  auto result = read_manifest(source);
  ASSERT_TRUE(result) << result.error().diagnostic();
  EXPECT_EQ(*result, (HashManifest{{"a", "b"}}));
}

TEST(ReadManifest, ReadsNoFurtherThanTheViolation) {
  // A source that would fail on its second read: the reader must stop on
  // what the first piece showed.
  const std::pair<std::string, std::string> cases[] = {
      {"{\"a\":\"b\",}", "trailing comma"},
      {"{\"a\":{", "invalid type: map, expected a string"},
      {"{} }", "trailing characters"},
  };
  for (const auto& [text, message] : cases) {
    ScriptedSource source({Step(text), Step(Unexpected{IoError::of_kind(ErrorKind::timed_out)})});
    auto result = read_manifest(source);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, message);
    // A second call would have met the timed-out error. The count also rules out a reader that
    // fills its buffer before it looks at the bytes it has.
    EXPECT_EQ(source.reads, 1);
  }
}

}  // namespace
}  // namespace tessel
