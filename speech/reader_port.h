// The screen readers' bindings as the selection logic sees them: one call per
// thing that the selection asks of a reader or of the system, so that the
// logic can run over the real Win32 bindings or over a recording fake.
#pragma once

#include <cstdint>
#include <optional>

namespace tessel::speech {

class ReaderPort {
 public:
  virtual ~ReaderPort() = default;

  // Converts length bytes of text (-1: up to and including its zero byte)
  // from the system's ANSI code page to UTF-16 into out, which has room for
  // capacity code units, and gives the number of code units written; with a
  // capacity of 0 it writes nothing and gives the number needed. 0 on failure.
  virtual int ansi_to_utf16(const char* text, int length, char16_t* out, int capacity) = 0;

  // Dolphin: the library and all three of its entry points were found.
  virtual bool dolphin_bound() const = 0;
  virtual std::int32_t dolphin_get_system() = 0;
  virtual void dolphin_command(const void* data, std::uint32_t byte_count, std::uint32_t command) = 0;
  virtual void dolphin_action(std::uint32_t action) = 0;

  // NVDA: the controller client and its two load-time entry points were found.
  virtual bool nvda_bound() const = 0;
  virtual std::int32_t nvda_test_if_running() = 0;
  virtual void nvda_speak_text(const char16_t* text) = 0;
  // Looks up the client's cancel entry point now and calls it; false when the
  // client has none.
  virtual bool nvda_cancel_speech() = 0;

  // JAWS: its top-level window, its automation object, the probe (member
  // SayString with an empty text and flag 0, asking for a result brought to a
  // 32-bit integer; nothing when the call or the conversion fails) and the
  // speech call.
  virtual bool jaws_window_exists() = 0;
  virtual bool jaws_object_present() const = 0;
  virtual std::optional<std::int32_t> jaws_probe() = 0;
  virtual void jaws_say_string(const char* text, std::int16_t flag) = 0;

  // Window-Eyes: its top-level window, its speech object and its two calls.
  virtual bool window_eyes_window_exists() = 0;
  virtual bool window_eyes_object_present() const = 0;
  virtual void window_eyes_speak_string(const char* text) = 0;
  virtual void window_eyes_silence() = 0;
};

}  // namespace tessel::speech
