#include "speech/selection.h"

#include <cstring>
#include <memory>
#include <new>

namespace tessel::speech {
namespace {

enum class Reader { none, dolphin, nvda, jaws, window_eyes };

// Runs the tests in order, each condition left to right, and stops at the
// first reader that runs.
Reader first_running(ReaderPort& port) {
  if (hal_running(port)) return Reader::dolphin;
  if (nvda_running(port)) return Reader::nvda;
  if (port.jaws_object_present() && jaws_running(port)) return Reader::jaws;
  if (port.window_eyes_object_present() && we_running(port)) return Reader::window_eyes;
  return Reader::none;
}

// Dolphin takes 2n + 2 bytes for a text of n bytes whatever the conversion
// writes: with a multi-byte code page fewer code units come out and the rest
// of the counted bytes stay zero.
void dolphin_say(ReaderPort& port, const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  std::unique_ptr<char16_t[]> buffer(new (std::nothrow) char16_t[n + 1]());
  if (!buffer) return;
  if (n > 0) port.ansi_to_utf16(text, static_cast<int>(n), buffer.get(), static_cast<int>(n));
  port.dolphin_command(buffer.get(), static_cast<std::uint32_t>(2 * n + 2), 1);
}

void nvda_say(ReaderPort& port, const char* text) {
  const char* source = text ? text : "";
  const int needed = port.ansi_to_utf16(source, -1, nullptr, 0);
  if (needed <= 0) return;
  std::unique_ptr<char16_t[]> buffer(new (std::nothrow) char16_t[needed]());
  if (!buffer) return;
  if (port.ansi_to_utf16(source, -1, buffer.get(), needed) <= 0) return;
  port.nvda_speak_text(buffer.get());
}

}  // namespace

int hal_running(ReaderPort& port) {
  if (!port.dolphin_bound()) return 0;
  return port.dolphin_get_system() > 0 ? 1 : 0;
}

int nvda_running(ReaderPort& port) {
  if (!port.nvda_bound()) return 0;
  return port.nvda_test_if_running() == 0 ? 1 : 0;
}

int jaws_running(ReaderPort& port) {
  if (port.jaws_window_exists()) return 1;
  if (!port.jaws_object_present()) return 0;
  const auto answer = port.jaws_probe();
  return answer && *answer != 0 ? 1 : 0;
}

int we_running(ReaderPort& port) { return port.window_eyes_window_exists() ? 1 : 0; }

int say(ReaderPort& port, const char* text) {
  switch (first_running(port)) {
    case Reader::dolphin:
      dolphin_say(port, text);
      break;
    case Reader::nvda:
      nvda_say(port, text);
      break;
    case Reader::jaws:
      port.jaws_say_string(text, 0);
      break;
    case Reader::window_eyes:
      port.window_eyes_speak_string(text);
      break;
    case Reader::none:
      break;
  }
  return 1;
}

void stop(ReaderPort& port) {
  switch (first_running(port)) {
    case Reader::dolphin:
      port.dolphin_action(141);
      break;
    case Reader::nvda:
      // A client without the cancel entry point ends the stop here: NVDA runs,
      // so the readers after it are not asked.
      port.nvda_cancel_speech();
      break;
    case Reader::jaws:
      port.jaws_say_string("", 1);
      break;
    case Reader::window_eyes:
      port.window_eyes_silence();
      break;
    case Reader::none:
      break;
  }
}

}  // namespace tessel::speech
