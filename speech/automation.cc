#include "speech/automation.h"

#include <oleauto.h>

namespace tessel::speech {
namespace {

constexpr unsigned max_arguments = 2;

// The text converted from the ANSI code page up to its first zero byte, as a
// BSTR; a null text is the null string, which a server reads as empty.
BSTR ansi_bstr(const char* text) {
  if (!text) return nullptr;
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (needed <= 0) return SysAllocStringLen(nullptr, 0);
  BSTR string = SysAllocStringLen(nullptr, static_cast<UINT>(needed - 1));
  if (string) MultiByteToWideChar(CP_ACP, 0, text, -1, string, needed);
  return string;
}

// Looks the member up by name (on every call) and invokes it. The argument
// array that Invoke receives holds the arguments last first.
HRESULT invoke(IDispatch* object, const wchar_t* member, WORD kind, const AutomationArgument* arguments, unsigned count,
               VARIANT* result) {
  if (count > max_arguments) return E_INVALIDARG;
  BSTR name = SysAllocString(member);
  if (!name) return E_OUTOFMEMORY;
  DISPID id = DISPID_UNKNOWN;
  HRESULT outcome = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  SysFreeString(name);
  if (FAILED(outcome)) return outcome;

  VARIANT values[max_arguments];
  for (unsigned i = 0; i < count; ++i) {
    const AutomationArgument& argument = arguments[count - 1 - i];
    VariantInit(&values[i]);
    if (argument.kind == AutomationArgument::Kind::text) {
      V_VT(&values[i]) = VT_BSTR;
      V_BSTR(&values[i]) = ansi_bstr(argument.text);
    } else {
      V_VT(&values[i]) = VT_I2;
      V_I2(&values[i]) = argument.flag;
    }
  }
  DISPPARAMS parameters{count ? values : nullptr, nullptr, count, 0};
  EXCEPINFO exception{};
  UINT bad_argument = 0;
  outcome = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result, &exception, &bad_argument);
  for (unsigned i = 0; i < count; ++i) VariantClear(&values[i]);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return outcome;
}

}  // namespace

void call_method(IDispatch* object, const wchar_t* member, const AutomationArgument* arguments, unsigned count) {
  invoke(object, member, DISPATCH_METHOD, arguments, count, nullptr);
}

std::optional<std::int32_t> call_for_integer(IDispatch* object, const wchar_t* member,
                                             const AutomationArgument* arguments, unsigned count) {
  VARIANT result;
  VariantInit(&result);
  if (FAILED(invoke(object, member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments, count, &result))) {
    VariantClear(&result);
    return std::nullopt;
  }
  if (V_VT(&result) != VT_I4 && FAILED(VariantChangeType(&result, &result, VARIANT_LOCALBOOL, VT_I4))) {
    VariantClear(&result);
    return std::nullopt;
  }
  const std::int32_t value = V_I4(&result);
  VariantClear(&result);
  return value;
}

}  // namespace tessel::speech
