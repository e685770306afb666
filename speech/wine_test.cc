// The module under Wine, loaded by the real lua.exe (or a C caller) with the
// stand-in readers beside it. The cases change the shared registry and run
// one after another in this one executable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "speech/reader_scene_test.h"

namespace tessel::speech {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Lines = std::vector<std::string>;

// The marks cut the log into one stretch for say and one for stop. The bindings are made by
// open_module, before the first mark, so neither stretch holds any creation lines.
const std::string say_and_stop = R"(open_module()
mark("say")
nvda.say("hi")
mark("stop")
nvda.stop()
mark("end")
)";

const std::string jaws = "freedomsci.jawsapi";
const std::string window_eyes = "gwspeak.speak";

// The log lines of one automation call, name lookup and Invoke.
Lines automation(const std::string& prog_id, const std::string& member, int kind, const std::string& args,
                 bool result = false) {
  // The member's name is looked up again for each call, so a call is always two lines. Kind is 1
  // where the result is dropped and 3 where it is wanted, as in the probe. The arguments are
  // listed last first.
  return {prog_id + " GetIDsOfNames \"" + member + "\" count=1 lcid=1024",
          prog_id + " Invoke " + member + " kind=" + std::to_string(kind) + " lcid=1024 args=[" + args +
              "] named=0 result=" + (result ? "yes" : "no")};
}

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::pair<Lines, Lines> split_detaches(const Lines& lines) {
  std::pair<Lines, Lines> parts;
  for (const auto& line : lines)
    (line.find(" detach") != std::string::npos ? parts.second : parts.first).push_back(line);
  return parts;
}

// What both libraries log when neither reader runs. The answers have opposite senses: 0 from
// GetSystem means not running, while testIfRunning says so with 1 and uses 0 for running.
const Lines idle_tests{"dolapi GetSystem -> 0", "nvda testIfRunning -> 1"};
// The probe says an empty text with flag 0 and asks for the result; a stop sends the same empty
// text with flag 1 and drops it.
const Lines jaws_probe = automation(jaws, "SayString", 3, "I2 0, BSTR \"\"", true);

TEST(ParlanceModule, EntryGivesTheTableThatIsTheGlobalNvda) {
  SceneRun run(Scene{});
  // pack counts with select("#"), so a second result would show up even if it were nil. The names
  // are sorted because pairs gives no fixed order.
  const auto output = run.run_lua(R"(
local function pack(...) return {n = select("#", ...), ...} end
local results = pack(open_module())
print(results.n, type(results[1]), rawequal(results[1], nvda), rawequal(package.loaded.nvda, nvda))
local names = {}
for name, value in pairs(nvda) do names[#names + 1] = name .. ":" .. type(value) end
table.sort(names)
print(table.concat(names, " "))
)");
  EXPECT_EQ(output.status, 0) << output.err;
  // The table holds the two functions and nothing else, so a new entry must be added here. Lua's
  // print goes through text-mode output on Windows, hence \r\n.
  EXPECT_EQ(output.out, "1\ttable\ttrue\ttrue\r\nsay:function stop:function\r\n");
}

// Under another module name the table is still the global nvda, and package.loaded.audio must be
// that same object, not a copy of it.
TEST(ParlanceModule, RequireLoadsItAsAudio) {
  Scene scene;
  scene.module_as_audio = true;
  SceneRun run(scene);
  const auto output = run.run_lua(R"(
local module = require "audio"
print(type(module), rawequal(module, nvda), rawequal(package.loaded.audio, nvda))
)");
  EXPECT_EQ(output.status, 0) << output.err;
  EXPECT_EQ(output.out, "table\ttrue\ttrue\r\n");
}

// The readers are tried in the order Dolphin, NVDA, JAWS, Window-Eyes, and the first that runs
// takes the call. The logs also show that stop goes through the tests again and does not reuse
// what say found.
TEST(ParlanceModule, SelectionAmongTheReaders) {
  struct Case {
    const char* name;
    Scene scene;
    Lines say;
    Lines stop;
  };
  // Both readers report that they run, so only the order decides. NVDA's test must be missing from
  // the log, as Dolphin's answer ends the search.
  Scene dolphin_and_nvda;
  dolphin_and_nvda.dolphin_system = 2;
  dolphin_and_nvda.nvda_test = 0;
  Scene nvda;
  nvda.nvda_test = 0;
  // With its window present JAWS is taken without a probe: the expected lines go straight from the
  // idle tests to SayString.
  Scene jaws_and_window_eyes;
  jaws_and_window_eyes.prog_ids = {jaws, window_eyes};
  jaws_and_window_eyes.jaws_window = true;
  jaws_and_window_eyes.window_eyes_window = true;
  Scene jaws_window_without_object = jaws_and_window_eyes;
  jaws_window_without_object.prog_ids = {window_eyes};
  Scene window_eyes_window_only;
  window_eyes_window_only.window_eyes_window = true;
  // With nothing to bind, opening the module, say and stop must still succeed, and the log stays
  // empty.
  Scene no_readers_at_all;
  no_readers_at_all.dolapi = false;
  no_readers_at_all.nvda_client = false;
  // JAWS and Window-Eyes are both ready here, so a stop that went on past NVDA for want of
  // cancelSpeech would leave their lines in the log.
  Scene no_cancel;
  no_cancel.nvda_cancel = false;
  no_cancel.nvda_test = 0;
  no_cancel.prog_ids = {jaws, window_eyes};
  no_cancel.jaws_window = true;
  no_cancel.window_eyes_window = true;
  // GetSystem would answer 2, yet it must not even be called: the log begins with NVDA's test.
  Scene dolphin_partial;
  dolphin_partial.dolapi_partial = true;
  dolphin_partial.dolphin_system = 2;
  dolphin_partial.nvda_test = 0;
  // Only the first JAWS name is missing, so the object made from the second has to answer the same
  // member with the same arguments.
  Scene fallback = jaws_and_window_eyes;
  fallback.prog_ids = {"jfwapi", window_eyes};

  // Dolphin's line for "hi" is three UTF-16 code units, 68 00, 69 00 and the zero 00 00, which
  // makes the byte count 6.
  const std::vector<Case> cases{
      {"Dolphin beats NVDA, whose test is not called",
       dolphin_and_nvda,
       {"dolapi GetSystem -> 2", "dolapi Command [68 00 69 00 00 00] 6 1"},
       {"dolapi GetSystem -> 2", "dolapi Action 141"}},
      {"a dolapi lacking an entry point counts as not running",
       dolphin_partial,
       {"nvda testIfRunning -> 0", "nvda speakText \"hi\""},
       {"nvda testIfRunning -> 0", "nvda cancelSpeech"}},
      {"NVDA",
       nvda,
       {"dolapi GetSystem -> 0", "nvda testIfRunning -> 0", "nvda speakText \"hi\""},
       {"dolapi GetSystem -> 0", "nvda testIfRunning -> 0", "nvda cancelSpeech"}},
      {"JAWS beats Window-Eyes", jaws_and_window_eyes,
       concat({idle_tests, automation(jaws, "SayString", 1, "I2 0, BSTR \"hi\"")}),
       concat({idle_tests, automation(jaws, "SayString", 1, "I2 1, BSTR \"\"")})},
      {"the object from jfwapi when freedomsci.jawsapi is missing", fallback,
       concat({idle_tests, automation("jfwapi", "SayString", 1, "I2 0, BSTR \"hi\"")}),
       concat({idle_tests, automation("jfwapi", "SayString", 1, "I2 1, BSTR \"\"")})},
      {"the JAWS window without its object goes on to Window-Eyes", jaws_window_without_object,
       concat({idle_tests, automation(window_eyes, "SpeakString", 1, "BSTR \"hi\"")}),
       concat({idle_tests, automation(window_eyes, "silence", 1, "")})},
      {"the Window-Eyes window without its object", window_eyes_window_only, idle_tests, idle_tests},
      {"no reader running", Scene{}, idle_tests, idle_tests},
      {"no reader libraries and no automation server", no_readers_at_all, {}, {}},
      {"a client without cancelSpeech: stop ends at NVDA",
       no_cancel,
       {"dolapi GetSystem -> 0", "nvda testIfRunning -> 0", "nvda speakText \"hi\""},
       {"dolapi GetSystem -> 0", "nvda testIfRunning -> 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRun run(c.scene);
    const auto output = run.run_lua(say_and_stop);
    EXPECT_EQ(output.status, 0) << output.err;
    // The match is exact in order and number, so one extra test or call fails the case.
    EXPECT_THAT(run.log_between("say", "stop"), ElementsAreArray(c.say));
    EXPECT_THAT(run.log_between("stop", "end"), ElementsAreArray(c.stop));
  }
}

// Without a JAWS window the probe's result decides. As no window is shown for Window-Eyes either,
// a "no" ends the search and leaves only the tests in the log.
TEST(ParlanceModule, JawsProbeAnswers) {
  struct Case {
    const char* probe;
    bool running;
  };
  // The result counts as an integer, and anything but zero means running: -1 and true do, and the
  // text "12" does as well. An empty result, a failed call or a text that is no number, like
  // "abc", means not running.
  const std::vector<Case> cases{
      {"empty", false}, {"0", false}, {"fail", false}, {"text:abc", false},
      {"7", true},      {"-1", true}, {"true", true},  {"text:12", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.probe);
    Scene scene;
    scene.prog_ids = {jaws, window_eyes};
    scene.jaws_probe = c.probe;
    SceneRun run(scene);
    const auto output = run.run_lua(say_and_stop);
    EXPECT_EQ(output.status, 0) << output.err;
    // Window-Eyes has its object but no window, so nothing follows a probe
    // that says no.
    const Lines say = c.running
                          ? concat({idle_tests, jaws_probe, automation(jaws, "SayString", 1, "I2 0, BSTR \"hi\"")})
                          : concat({idle_tests, jaws_probe});
    // The probe is repeated for stop; its answer is not kept from the say before.
    const Lines stop = c.running ? concat({idle_tests, jaws_probe, automation(jaws, "SayString", 1, "I2 1, BSTR \"\"")})
                                 : concat({idle_tests, jaws_probe});
    EXPECT_THAT(run.log_between("say", "stop"), ElementsAreArray(say));
    EXPECT_THAT(run.log_between("stop", "end"), ElementsAreArray(stop));
  }
}

// Creation belongs to the first call into the module: not to loading, and not to a second open or
// a later say.
TEST(ParlanceModule, BindingsAreMadeOnceAtTheFirstCall) {
  struct Case {
    std::vector<std::string> prog_ids;
    Lines created;
  };
  const Lines jaws_created{jaws + " CreateInstance IDispatch", jaws + " factory released"};
  const Lines jfwapi_created{"jfwapi CreateInstance IDispatch", "jfwapi factory released"};
  const Lines window_eyes_created{window_eyes + " CreateInstance IDispatch", window_eyes + " factory released"};
  // With both JAWS names registered only the first is created, as jfwapi is tried just when the
  // other is missing. The Window-Eyes object is made whether or not JAWS has one, so which reader
  // runs plays no part yet.
  const std::vector<Case> cases{
      {{jaws, "jfwapi", window_eyes}, concat({jaws_created, window_eyes_created})},
      {{"jfwapi", window_eyes}, concat({jfwapi_created, window_eyes_created})},
      {{jaws}, jaws_created},
      {{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.prog_ids));
    Scene scene;
    scene.prog_ids = c.prog_ids;
    SceneRun run(scene);
    const auto output = run.run_lua(R"(mark("open")
open_module()
mark("again")
open_module()
nvda.say("x")
mark("end")
)");
    EXPECT_EQ(output.status, 0) << output.err;
    // Nothing happens while the library loads.
    EXPECT_THAT(run.log_between("start", "loaded"), IsEmpty());
    // The module waits for its first call because loading runs under Windows' loader lock, where
    // creating COM objects or loading further libraries can deadlock.
    EXPECT_THAT(run.log_between("loaded", "open"), IsEmpty());
    EXPECT_THAT(run.log_between("open", "again"), ElementsAreArray(c.created));
    // This stretch is not empty, since the say runs the reader tests and the JAWS probe; only new
    // objects are ruled out.
    const auto later = run.log_between("again", "end");
    for (const auto& line : later) EXPECT_THAT(line, ::testing::Not(HasSubstr("CreateInstance")));
  }
}

TEST(ParlanceModule, TextsAsDolphinReceivesThem) {
  struct Case {
    const char* argument;
    std::string command;
  };
  // The count includes the closing zero: "hello" is 6 code units, 12 bytes, and an empty text is
  // still 2. The number 42 arrives as Lua's text for it. A text ends at its first zero byte, so
  // "a\0b" sends just the a. Byte 128 becomes U+20AC, stored low byte first as ac 20.
  const std::vector<Case> cases{
      {R"("")", "dolapi Command [00 00] 2 1"},
      {R"("hello")", "dolapi Command [68 00 65 00 6c 00 6c 00 6f 00 00 00] 12 1"},
      {"42", "dolapi Command [34 00 32 00 00 00] 6 1"},
      {R"("a\0b")", "dolapi Command [61 00 00 00] 4 1"},
      // Code page 1252: one byte, one code unit.
      {R"("\233\128")", "dolapi Command [e9 00 ac 20 00 00] 6 1"},
  };
  Scene scene;
  scene.dolphin_system = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    SceneRun run(scene);
    // The arguments are raw strings, so escapes such as \233 reach Lua as written and Lua decodes
    // them.
    const auto output =
        run.run_lua("open_module()\nmark(\"say\")\nnvda.say(" + std::string(c.argument) + ")\nmark(\"end\")\n");
    EXPECT_EQ(output.status, 0) << output.err;
    EXPECT_THAT(run.log_between("say", "end"), ElementsAre("dolapi GetSystem -> 1", c.command));
  }
}

// The argument is checked before any reader is asked: Dolphin is running, yet the log between the
// marks stays empty.
TEST(ParlanceModule, SayWithoutATextRaisesLuasArgumentError) {
  Scene scene;
  scene.dolphin_system = 1;
  SceneRun run(scene);
  const auto output = run.run_lua(R"(open_module()
mark("say")
print(pcall(nvda.say))
print(pcall(nvda.say, {}))
mark("end")
)");
  EXPECT_EQ(output.status, 0) << output.err;
  // Lua has no name for a function called straight from pcall, so the message shows '?'.
  EXPECT_EQ(output.out,
            "false\tbad argument #1 to '?' (string expected, got no value)\r\n"
            "false\tbad argument #1 to '?' (string expected, got table)\r\n");
  EXPECT_THAT(run.log_between("say", "end"), IsEmpty());
}

TEST(ParlanceModule, UnloadGivesUpTheBindingsWhileTheProcessGoesOn) {
  Scene scene;
  scene.prog_ids = {jaws, window_eyes};
  SceneRun run(scene);
  // lua.exe frees the module when it closes its state, before it exits.
  const auto output = run.run_lua("open_module()\nmark(\"end\")\n");
  EXPECT_EQ(output.status, 0) << output.err;
  const auto lines = run.log();
  const auto end = std::find(lines.begin(), lines.end(), "lua end");
  // Everything after this last mark comes from closing the state. Without the mark, end + 1 below
  // would step past the end of the list.
  ASSERT_NE(end, lines.end());
  // The objects go first (before COM ends); both libraries are freed, not
  // left to the process exit. The loader runs the nested detach notifications
  // in its own order.
  const Lines tail(end + 1, lines.end());
  EXPECT_THAT(tail, ::testing::UnorderedElementsAre(jaws + " released", window_eyes + " released", "nvda detach",
                                                    "dolapi detach"));
  // Guards the two indexed reads below, since the failed expectation above would not stop the
  // test.
  ASSERT_GE(tail.size(), 2u);
  EXPECT_THAT(tail[0], HasSubstr("released"));
  EXPECT_THAT(tail[1], HasSubstr("released"));
}

// The caller never frees the module, so this covers the process-exit path that lua.exe does not
// take. A null text is passed on in each reader's own way: Dolphin gets just the zero, NVDA an
// empty text, the automation objects a null BSTR.
TEST(ParlanceExports, CalledFromC) {
  struct Case {
    const char* name;
    Scene scene;
    std::vector<std::string> args;
    std::string out;
    Lines log;
  };
  Scene dolphin;
  dolphin.dolphin_system = 3;
  Scene nvda;
  nvda.nvda_test = 0;
  Scene jaws_scene;
  jaws_scene.prog_ids = {jaws};
  jaws_scene.jaws_window = true;
  Scene window_eyes_scene;
  window_eyes_scene.prog_ids = {window_eyes};
  window_eyes_scene.window_eyes_window = true;
  Scene no_dolapi;
  no_dolapi.dolapi = false;
  no_dolapi.nvda_client = false;

  // These lines come first in the expected logs because the first export called makes the
  // bindings, with no open step as in Lua.
  const Lines jaws_created{jaws + " CreateInstance IDispatch", jaws + " factory released"};
  const Lines window_eyes_created{window_eyes + " CreateInstance IDispatch", window_eyes + " factory released"};
  // At process exit the module calls nothing: the objects are not released
  // and the libraries detach only as the process ends.
  const std::vector<Case> cases{
      {"say(NULL) through Dolphin",
       dolphin,
       {"say-null", "hal"},
       "say(NULL) = 1\r\nhalRunning = 1\r\n",
       {"dolapi GetSystem -> 3", "dolapi Command [00 00] 2 1", "dolapi GetSystem -> 3", "dolapi detach at exit",
        "nvda detach at exit"}},
      {"say(NULL) through NVDA",
       nvda,
       {"say-null"},
       "say(NULL) = 1\r\n",
       {"dolapi GetSystem -> 0", "nvda testIfRunning -> 0", "nvda speakText \"\"", "dolapi detach at exit",
        "nvda detach at exit"}},
      {"say(NULL) through JAWS",
       jaws_scene,
       {"say-null"},
       "say(NULL) = 1\r\n",
       concat({jaws_created,
               idle_tests,
               automation(jaws, "SayString", 1, "I2 0, BSTR null"),
               {"dolapi detach at exit", "nvda detach at exit"}})},
      {"say(NULL) through Window-Eyes and its test",
       window_eyes_scene,
       {"say-null", "we"},
       "say(NULL) = 1\r\nwe_running = 1\r\n",
       concat({window_eyes_created,
               idle_tests,
               automation(window_eyes, "SpeakString", 1, "BSTR null"),
               {"dolapi detach at exit", "nvda detach at exit"}})},
      {"the tests with no reader",
       no_dolapi,
       {"hal", "we", "say:x"},
       "halRunning = 0\r\nwe_running = 0\r\nsay = 1\r\n",
       {}},
  };
  // A say result of 1 does not prove that anything was spoken: the case with no reader gets it
  // too. we_running adds no log line, as it makes no call on the object, while halRunning shows up
  // as another GetSystem.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRun run(c.scene);
    const auto output = run.run_export_caller(c.args);
    EXPECT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(output.out, c.out);
    // The calls in their order; the two libraries' exit notifications last,
    // in the loader's order.
    const auto [calls, detaches] = split_detaches(run.log());
    const auto [expected_calls, expected_detaches] = split_detaches(c.log);
    EXPECT_THAT(calls, ElementsAreArray(expected_calls));
    EXPECT_THAT(detaches, ::testing::UnorderedElementsAreArray(expected_detaches));
    // The case without libraries logs nothing at all, and back() on an empty list is undefined.
    if (!detaches.empty()) {
      EXPECT_THAT(run.log().back(), HasSubstr("detach"));
    }
  }
}

}  // namespace
}  // namespace tessel::speech
