/*
 * Answers from the fixed set in readers_ and appends a line to calls_ before each reader answer,
 * so a test can compare the exact order and arguments. Conversions and the bound and
 * object-present queries in the header leave no line. The conversion is a small made-up code page,
 * which gives the same units on any machine.
 */
#include "speech/recording_port_test.h"

#include <cstdio>

namespace tessel::speech {
namespace {

std::string hex_bytes(const void* data, std::uint32_t count) {
  std::string text;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Holds the separating space, two hex digits and the closing zero.
    char pair[4];
    std::snprintf(pair, sizeof pair, "%s%02x", i ? " " : "", bytes[i]);
    text += pair;
  }
  return text;
}

std::string units_text(const char16_t* text) {
  std::string out;
  for (; *text; ++text) {
    if (*text >= 0x20 && *text < 0x7f) {
      out += static_cast<char>(*text);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(*text));
      out += escape;
    }
  }
  return out;
}

std::string quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

}  // namespace

// A negative length means terminated text whose zero is converted and counted too. Capacity 0 only
// returns the units needed; a capacity that is too small returns 0 and writes nothing.
int RecordingPort::ansi_to_utf16(const char* text, int length, char16_t* out, int capacity) {
  std::u16string units;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const bool with_zero = length < 0;
  const std::size_t end = with_zero ? std::char_traits<char>::length(text) : static_cast<std::size_t>(length);
  for (std::size_t i = 0; i < end; ++i) {
    // A lead byte that ends the text has no partner and becomes one unit of its own.
    if (readers_.double_byte_code_page && bytes[i] >= 0x81 && i + 1 < end) {
      // The mask keeps only the second byte: 82 a0 gives 0x4e00 + 0xa0 = 0x4ea0.
      units += static_cast<char16_t>(0x4e00 + ((bytes[i] << 8 | bytes[i + 1]) & 0xff));
      ++i;
    } else {
      units += static_cast<char16_t>(bytes[i]);
    }
  }
  if (with_zero) units += u'\0';
  if (capacity == 0) return static_cast<int>(units.size());
  if (units.size() > static_cast<std::size_t>(capacity)) return 0;
  units.copy(out, units.size());
  return static_cast<int>(units.size());
}

std::int32_t RecordingPort::dolphin_get_system() {
  calls_.push_back("dolphin get_system");
  return readers_.dolphin_system;
}

void RecordingPort::dolphin_command(const void* data, std::uint32_t byte_count, std::uint32_t command) {
  calls_.push_back("dolphin command [" + hex_bytes(data, byte_count) + "] " + std::to_string(byte_count) + " " +
                   std::to_string(command));
}

void RecordingPort::dolphin_action(std::uint32_t action) {
  calls_.push_back("dolphin action " + std::to_string(action));
}

std::int32_t RecordingPort::nvda_test_if_running() {
  calls_.push_back("nvda test_if_running");
  return readers_.nvda_test;
}

void RecordingPort::nvda_speak_text(const char16_t* text) { calls_.push_back("nvda speak_text " + units_text(text)); }

bool RecordingPort::nvda_cancel_speech() {
  // The attempt is logged even when the entry point is missing, so a test can see that it was
  // made.
  calls_.push_back(readers_.nvda_has_cancel ? "nvda cancel_speech" : "nvda cancel_speech missing");
  return readers_.nvda_has_cancel;
}

bool RecordingPort::jaws_window_exists() {
  calls_.push_back("jaws window");
  return readers_.jaws_window;
}

std::optional<std::int32_t> RecordingPort::jaws_probe() {
  calls_.push_back("jaws probe");
  return readers_.jaws_probe;
}

void RecordingPort::jaws_say_string(const char* text, std::int16_t flag) {
  calls_.push_back("jaws say_string " + quoted(text) + " " + std::to_string(flag));
}

bool RecordingPort::window_eyes_window_exists() {
  calls_.push_back("window_eyes window");
  return readers_.window_eyes_window;
}

void RecordingPort::window_eyes_speak_string(const char* text) {
  calls_.push_back("window_eyes speak_string " + quoted(text));
}

void RecordingPort::window_eyes_silence() { calls_.push_back("window_eyes silence"); }

}  // namespace tessel::speech
