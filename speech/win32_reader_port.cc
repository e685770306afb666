/*
 * Passes each reader call on to the entry point or automation object in the bindings, adding
 * little more than casts and argument packing. Dolphin and NVDA are called through stored function
 * pointers that are not checked here, so dolphin_bound or nvda_bound must have said yes first. The
 * window tests ask the system anew at each call, so a reader started or closed later is noticed.
 */
#include "speech/win32_reader_port.h"

#include "speech/automation.h"

namespace tessel::speech {

// The pointer casts between char16_t and wchar_t below rely on both having 16 bits, as on Windows.
static_assert(sizeof(char16_t) == sizeof(wchar_t));

int Win32ReaderPort::ansi_to_utf16(const char* text, int length, char16_t* out, int capacity) {
  return MultiByteToWideChar(CP_ACP, 0, text, length, reinterpret_cast<wchar_t*>(out), capacity);
}

// All three entry points are needed: a library lacking one counts as absent, even if it could
// answer GetSystem.
bool Win32ReaderPort::dolphin_bound() const {
  return bindings_.dolphin_library && bindings_.dolphin_get_system && bindings_.dolphin_command &&
         bindings_.dolphin_action;
}

std::int32_t Win32ReaderPort::dolphin_get_system() { return bindings_.dolphin_get_system(); }

void Win32ReaderPort::dolphin_command(const void* data, std::uint32_t byte_count, std::uint32_t command) {
  bindings_.dolphin_command(data, byte_count, command);
}

void Win32ReaderPort::dolphin_action(std::uint32_t action) { bindings_.dolphin_action(action); }

// The cancel entry point is left out on purpose of this test: a client without it can still speak.
bool Win32ReaderPort::nvda_bound() const {
  return bindings_.nvda_library && bindings_.nvda_speak_text && bindings_.nvda_test_if_running;
}

std::int32_t Win32ReaderPort::nvda_test_if_running() {
  return static_cast<std::int32_t>(bindings_.nvda_test_if_running());
}

void Win32ReaderPort::nvda_speak_text(const char16_t* text) {
  bindings_.nvda_speak_text(reinterpret_cast<const wchar_t*>(text));
}

bool Win32ReaderPort::nvda_cancel_speech() {
  // Looked up on every stop and not kept.
  const auto cancel = reinterpret_cast<NvdaCancelSpeech>(
      reinterpret_cast<void*>(GetProcAddress(bindings_.nvda_library, "nvdaController_cancelSpeech")));
  if (!cancel) return false;
  cancel();
  return true;
}

bool Win32ReaderPort::jaws_window_exists() { return FindWindowA("JFWUI2", "JAWS") != nullptr; }

std::optional<std::int32_t> Win32ReaderPort::jaws_probe() {
  const AutomationArgument arguments[]{{AutomationArgument::Kind::text, ""},
                                       {AutomationArgument::Kind::flag, nullptr, 0}};
  return call_for_integer(bindings_.jaws_object, L"SayString", arguments, 2);
}

// The arguments stand in the method's own order, text first; Invoke receives them last first, as
// "I2 0, BSTR "hi"".
void Win32ReaderPort::jaws_say_string(const char* text, std::int16_t flag) {
  const AutomationArgument arguments[]{{AutomationArgument::Kind::text, text},
                                       {AutomationArgument::Kind::flag, nullptr, flag}};
  call_method(bindings_.jaws_object, L"SayString", arguments, 2);
}

bool Win32ReaderPort::window_eyes_window_exists() {
  return FindWindowA("GWMExternalControl", "External Control") != nullptr;
}

void Win32ReaderPort::window_eyes_speak_string(const char* text) {
  const AutomationArgument arguments[]{{AutomationArgument::Kind::text, text}};
  call_method(bindings_.window_eyes_object, L"SpeakString", arguments, 1);
}

void Win32ReaderPort::window_eyes_silence() { call_method(bindings_.window_eyes_object, L"silence", nullptr, 0); }

}  // namespace tessel::speech
