// The selection logic's view of the module's real bindings: entry points,
// automation objects, window lookup and the ANSI code page conversion.
#pragma once

#include "speech/reader_bindings.h"
#include "speech/reader_port.h"

namespace tessel::speech {

// Keeps nothing between calls except the reference to the bindings: each answer comes from them or
// from the system at the moment of the call.
class Win32ReaderPort final : public ReaderPort {
 public:
  // The bindings are referred to, not copied, so they must outlive the port.
  explicit Win32ReaderPort(const ReaderBindings& bindings) : bindings_(bindings) {}

  int ansi_to_utf16(const char* text, int length, char16_t* out, int capacity) override;
  bool dolphin_bound() const override;
  std::int32_t dolphin_get_system() override;
  void dolphin_command(const void* data, std::uint32_t byte_count, std::uint32_t command) override;
  void dolphin_action(std::uint32_t action) override;
  bool nvda_bound() const override;
  std::int32_t nvda_test_if_running() override;
  void nvda_speak_text(const char16_t* text) override;
  // False means the client lacks the entry point; true says only that it was called, as its result
  // is dropped.
  bool nvda_cancel_speech() override;
  bool jaws_window_exists() override;
  // Tells that the object exists, not that the reader runs; that takes the window or the probe.
  bool jaws_object_present() const override { return bindings_.jaws_object != nullptr; }
  std::optional<std::int32_t> jaws_probe() override;
  void jaws_say_string(const char* text, std::int16_t flag) override;
  bool window_eyes_window_exists() override;
  bool window_eyes_object_present() const override { return bindings_.window_eyes_object != nullptr; }
  void window_eyes_speak_string(const char* text) override;
  void window_eyes_silence() override;

 private:
  const ReaderBindings& bindings_;
};

}  // namespace tessel::speech
