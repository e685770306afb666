/*
 * Runs the selection functions on a RecordingPort and compares its log with the expected calls,
 * which pins the order of the questions and the ones left out as well as the reader chosen. Two
 * helpers build the common reader sets, and the cases alter single fields of them. The first test
 * covers the choice of reader for say and stop; the others cover repeated detection, the text as
 * each reader receives it, and the reader tests called directly.
 */
#include "speech/selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/recording_port_test.h"

namespace tessel::speech {
namespace {

using ::testing::ElementsAreArray;

using Calls = std::vector<std::string>;

// The answer 2 stands for any positive one, since hal_running asks only for more than 0.
FakeReaders dolphin_running() {
  FakeReaders readers;
  readers.dolphin_bound = true;
  readers.dolphin_system = 2;
  return readers;
}

// NVDA's test reports a running reader with 0, the opposite sense to Dolphin's, so the field must
// be changed from its default of 1.
FakeReaders nvda_running_only() {
  FakeReaders readers;
  readers.nvda_bound = true;
  readers.nvda_test = 0;
  return readers;
}

// Each case gives the full log of one say and one stop. A reader missing from a list was not
// asked, so a reordered or added question fails the test even if the same reader is chosen.
TEST(Selection, FirstRunningReaderGetsSayAndStop) {
  struct Case {
    const char* name;
    FakeReaders readers;
    Calls say;
    Calls stop;
  };
  FakeReaders both_front = dolphin_running();
  both_front.nvda_bound = true;
  both_front.nvda_test = 0;
  FakeReaders dolphin_idle = nvda_running_only();
  // Dolphin is bound here, so its question appears in the log before NVDA's; an unbound Dolphin
  // would leave no line.
  dolphin_idle.dolphin_bound = true;
  dolphin_idle.dolphin_system = 0;
  FakeReaders dolphin_negative = dolphin_idle;
  dolphin_negative.dolphin_system = -1;
  FakeReaders nvda_odd_answer = nvda_running_only();
  nvda_odd_answer.nvda_test = 5;
  FakeReaders jaws_and_window_eyes;
  jaws_and_window_eyes.jaws_window = true;
  jaws_and_window_eyes.jaws_object = true;
  jaws_and_window_eyes.window_eyes_window = true;
  jaws_and_window_eyes.window_eyes_object = true;
  FakeReaders jaws_window_without_object = jaws_and_window_eyes;
  // The object is checked before the window, so the JAWS window is not even looked for and the
  // expected lists hold no "jaws window".
  jaws_window_without_object.jaws_object = false;
  FakeReaders probe_yes;
  probe_yes.jaws_object = true;
  // The probe counts as yes on any non-zero answer, negative ones included.
  probe_yes.jaws_probe = -1;
  FakeReaders probe_zero = probe_yes;
  probe_zero.jaws_probe = 0;
  FakeReaders probe_failed = probe_yes;
  // An empty optional is a failed probe, kept apart from the answer 0, though both mean not
  // running.
  probe_failed.jaws_probe.reset();
  FakeReaders window_eyes_window_only;
  window_eyes_window_only.window_eyes_window = true;
  FakeReaders window_eyes_object_only;
  window_eyes_object_only.window_eyes_object = true;
  FakeReaders no_cancel = nvda_running_only();
  no_cancel.nvda_has_cancel = false;
  // JAWS is ready too, so its absence from the expected stop shows that a missing cancel does not
  // pass the stop on to the next reader.
  no_cancel.jaws_window = true;
  no_cancel.jaws_object = true;

  // For Dolphin, "hi" is the units 68 00 and 69 00 plus a zero unit: 2 * 2 + 2 = 6 bytes, sent
  // with command 1.
  const std::vector<Case> cases{
      {"Dolphin beats NVDA, whose test is not run",
       both_front,
       {"dolphin get_system", "dolphin command [68 00 69 00 00 00] 6 1"},
       {"dolphin get_system", "dolphin action 141"}},
      {"NVDA when Dolphin answers 0",
       dolphin_idle,
       {"dolphin get_system", "nvda test_if_running", "nvda speak_text hi"},
       {"dolphin get_system", "nvda test_if_running", "nvda cancel_speech"}},
      {"a negative Dolphin answer is not running",
       dolphin_negative,
       {"dolphin get_system", "nvda test_if_running", "nvda speak_text hi"},
       {"dolphin get_system", "nvda test_if_running", "nvda cancel_speech"}},
      {"NVDA runs only on the answer 0", nvda_odd_answer, {"nvda test_if_running"}, {"nvda test_if_running"}},
      {"JAWS beats Window-Eyes",
       jaws_and_window_eyes,
       {"jaws window", "jaws say_string \"hi\" 0"},
       {"jaws window", "jaws say_string \"\" 1"}},
      {"the JAWS window without its object goes on to Window-Eyes",
       jaws_window_without_object,
       {"window_eyes window", "window_eyes speak_string \"hi\""},
       {"window_eyes window", "window_eyes silence"}},
      {"the probe answering non-zero",
       probe_yes,
       {"jaws window", "jaws probe", "jaws say_string \"hi\" 0"},
       {"jaws window", "jaws probe", "jaws say_string \"\" 1"}},
      {"the probe answering 0", probe_zero, {"jaws window", "jaws probe"}, {"jaws window", "jaws probe"}},
      {"the probe failing", probe_failed, {"jaws window", "jaws probe"}, {"jaws window", "jaws probe"}},
      {"the Window-Eyes window without its object", window_eyes_window_only, {}, {}},
      {"the Window-Eyes object without its window",
       window_eyes_object_only,
       {"window_eyes window"},
       {"window_eyes window"}},
      {"no reader bound at all", FakeReaders{}, {}, {}},
      {"a client without cancelSpeech ends the stop",
       no_cancel,
       {"nvda test_if_running", "nvda speak_text hi"},
       {"nvda test_if_running", "nvda cancel_speech missing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Say and stop each get a fresh port, so neither log holds lines of the other.
    RecordingPort say_port(c.readers);
    EXPECT_EQ(say(say_port, "hi"), 1);
    EXPECT_THAT(say_port.calls(), ElementsAreArray(c.say));
    RecordingPort stop_port(c.readers);
    stop(stop_port);
    EXPECT_THAT(stop_port.calls(), ElementsAreArray(c.stop));
  }
}

// Both calls share one port, so a cached choice of reader would show as a missing second "dolphin
// get_system".
TEST(Selection, EveryCallAsksAgain) {
  RecordingPort port(dolphin_running());
  say(port, "a");
  say(port, "b");
  EXPECT_THAT(port.calls(), ElementsAreArray(Calls{"dolphin get_system", "dolphin command [61 00 00 00] 4 1",
                                                   "dolphin get_system", "dolphin command [62 00 00 00] 4 1"}));
}

// The byte count follows the length of the text in bytes, not the number of units converted, so
// double-byte text ends in extra zeros.
TEST(Selection, DolphinBufferHoldsTwoBytesPerTextByteAndAZeroUnit) {
  struct Case {
    const char* name;
    const char* text;
    bool double_byte;
    std::string command;
  };
  // The four bytes 82 a0 82 a2 convert to two units, 4 bytes, yet 2 * 4 + 2 = 10 are sent and the
  // last 6 are zero. The mixed text has three bytes, so 8 are sent: two units, then 4 zero bytes.
  const std::vector<Case> cases{
      {"empty text", "", false, "dolphin command [00 00] 2 1"},
      {"null text", nullptr, false, "dolphin command [00 00] 2 1"},
      {"five letters", "hello", false, "dolphin command [68 00 65 00 6c 00 6c 00 6f 00 00 00] 12 1"},
      {"a byte above 0x7f in a single-byte code page", "\xe9", false, "dolphin command [e9 00 00 00] 4 1"},
      {"two double-byte characters", "\x82\xa0\x82\xa2", true, "dolphin command [a0 4e a2 4e 00 00 00 00 00 00] 10 1"},
      {"double-byte and single-byte mixed", "a\x82\xa0", true, "dolphin command [61 00 a0 4e 00 00 00 00] 8 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeReaders readers = dolphin_running();
    readers.double_byte_code_page = c.double_byte;
    RecordingPort port(readers);
    say(port, c.text);
    EXPECT_THAT(port.calls(), ElementsAreArray(Calls{"dolphin get_system", c.command}));
  }
}

// Null reaches JAWS and Window-Eyes unchanged, which the log shows as null without quotes. For
// NVDA it is replaced by an empty string before the conversion, so nothing follows "speak_text ".
TEST(Selection, NullTextIsEmptyForEveryOtherReader) {
  FakeReaders jaws;
  jaws.jaws_window = true;
  jaws.jaws_object = true;
  FakeReaders window_eyes;
  window_eyes.window_eyes_window = true;
  window_eyes.window_eyes_object = true;
  struct Case {
    FakeReaders readers;
    std::string last_call;
  };
  const std::vector<Case> cases{
      {nvda_running_only(), "nvda speak_text "},
      {jaws, "jaws say_string null 0"},
      {window_eyes, "window_eyes speak_string null"},
  };
  for (const auto& c : cases) {
    RecordingPort port(c.readers);
    EXPECT_EQ(say(port, nullptr), 1);
    // Calling back() on an empty vector is undefined, so the test must end here if nothing was
    // logged.
    ASSERT_FALSE(port.calls().empty());
    EXPECT_EQ(port.calls().back(), c.last_call);
  }
}

// NVDA's buffer is sized by a first conversion that counts the closing zero: x, one double-byte
// character, y and the zero need 4 units. The final y shows that nothing was cut off.
TEST(Selection, NvdaGetsTheWholeTextConverted) {
  FakeReaders readers = nvda_running_only();
  readers.double_byte_code_page = true;
  RecordingPort port(readers);
  say(port, "x\x82\xa0y");
  EXPECT_EQ(port.calls().back(), "nvda speak_text x\\u4ea0y");
}

TEST(Selection, ReaderTestsOnTheirOwn) {
  FakeReaders readers;
  RecordingPort unbound(readers);
  EXPECT_EQ(hal_running(unbound), 0);
  EXPECT_EQ(nvda_running(unbound), 0);
  // An unbound reader counts as not running without its entry point being called.
  EXPECT_TRUE(unbound.calls().empty());

  readers.window_eyes_window = true;
  RecordingPort window_only(readers);
  EXPECT_EQ(we_running(window_only), 1);
  // Called directly, jaws_running looks for the window before it checks the object, so "jaws
  // window" is logged here although first_running would have skipped it.
  EXPECT_EQ(jaws_running(window_only), 0);
  EXPECT_THAT(window_only.calls(), ElementsAreArray(Calls{"window_eyes window", "jaws window"}));
}

}  // namespace
}  // namespace tessel::speech
