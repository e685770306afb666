// The module's bindings to the four screen readers: the client libraries of
// NVDA and Dolphin with their entry points, and the automation objects of
// JAWS and Window-Eyes. Every field stays none (null) when its step fails.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <cstdint>

namespace tessel::speech {

using NvdaSpeakText = std::uint32_t(__stdcall*)(const wchar_t* text);
using NvdaTestIfRunning = std::uint32_t(__stdcall*)();
using NvdaCancelSpeech = std::uint32_t(__stdcall*)();
using DolphinGetSystem = std::int32_t(__stdcall*)();
using DolphinCommand = std::uint32_t(__stdcall*)(const void* data, std::uint32_t byte_count, std::uint32_t command);
using DolphinAction = std::uint32_t(__stdcall*)(std::uint32_t action);

struct ReaderBindings {
  HMODULE nvda_library = nullptr;
  NvdaSpeakText nvda_speak_text = nullptr;
  NvdaTestIfRunning nvda_test_if_running = nullptr;
  HMODULE dolphin_library = nullptr;
  DolphinGetSystem dolphin_get_system = nullptr;
  DolphinCommand dolphin_command = nullptr;
  DolphinAction dolphin_action = nullptr;
  IDispatch* jaws_object = nullptr;
  IDispatch* window_eyes_object = nullptr;
  bool com_initialised = false;
};

// Initialises COM on the calling thread, loads the client libraries, looks up
// their entry points and creates the two automation objects. Reports nothing.
void make_bindings(ReaderBindings& bindings);

// Gives back the two objects, ends COM when it was initialised and frees the
// NVDA client and then dolapi; every field is none afterwards.
void give_up_bindings(ReaderBindings& bindings);

}  // namespace tessel::speech
