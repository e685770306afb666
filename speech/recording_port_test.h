// A ReaderPort for tests that plays a set of readers and records every call
// made to them, one line per call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "speech/reader_port.h"

namespace tessel::speech {

struct FakeReaders {
  bool dolphin_bound = false;
  std::int32_t dolphin_system = 0;
  bool nvda_bound = false;
  std::int32_t nvda_test = 1;
  bool nvda_has_cancel = true;
  bool jaws_window = false;
  bool jaws_object = false;
  std::optional<std::int32_t> jaws_probe;
  bool window_eyes_window = false;
  bool window_eyes_object = false;
  // A code page where a byte of 0x81 or more leads a two-byte character;
  // otherwise every byte is one character.
  bool double_byte_code_page = false;
};

class RecordingPort : public ReaderPort {
 public:
  explicit RecordingPort(FakeReaders readers) : readers_(readers) {}
  const std::vector<std::string>& calls() const { return calls_; }

  int ansi_to_utf16(const char* text, int length, char16_t* out, int capacity) override;
  bool dolphin_bound() const override { return readers_.dolphin_bound; }
  std::int32_t dolphin_get_system() override;
  void dolphin_command(const void* data, std::uint32_t byte_count, std::uint32_t command) override;
  void dolphin_action(std::uint32_t action) override;
  bool nvda_bound() const override { return readers_.nvda_bound; }
  std::int32_t nvda_test_if_running() override;
  void nvda_speak_text(const char16_t* text) override;
  bool nvda_cancel_speech() override;
  bool jaws_window_exists() override;
  bool jaws_object_present() const override { return readers_.jaws_object; }
  std::optional<std::int32_t> jaws_probe() override;
  void jaws_say_string(const char* text, std::int16_t flag) override;
  bool window_eyes_window_exists() override;
  bool window_eyes_object_present() const override { return readers_.window_eyes_object; }
  void window_eyes_speak_string(const char* text) override;
  void window_eyes_silence() override;

 private:
  FakeReaders readers_;
  std::vector<std::string> calls_;
};

}  // namespace tessel::speech
