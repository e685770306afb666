// Calls on an automation object by member name through IDispatch, with
// positional arguments only and the user-default locale.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <cstdint>
#include <optional>

namespace tessel::speech {

// One positional argument: a text in the ANSI code page (null is the null
// string) or a 16-bit flag.
struct AutomationArgument {
  enum class Kind { text, flag } kind;
  const char* text = nullptr;
  std::int16_t flag = 0;
};

// Calls the member as a method with the arguments, given first to last; the
// outcome is not looked at.
void call_method(IDispatch* object, const wchar_t* member, const AutomationArgument* arguments, unsigned count);

// Calls the member as method or property get, asking for a result, and gives
// it as a 32-bit integer (VARIANT_LOCALBOOL: true is -1, empty is 0); nothing
// when the call or the conversion fails.
std::optional<std::int32_t> call_for_integer(IDispatch* object, const wchar_t* member,
                                             const AutomationArgument* arguments, unsigned count);

}  // namespace tessel::speech
