// Stand-in automation server for the JAWS and Window-Eyes objects: one
// in-process class per ProgID ("freedomsci.jawsapi", "jfwapi",
// "gwspeak.speak"), each with a hand-written class factory and IDispatch that
// log every call with its arguments. A call asking for a result (the JAWS
// probe) answers what PARLANCE_TEST_JAWS_PROBE says: "empty" (the default),
// "fail", "true", "text:<t>" or a number.
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "speech/standins/automation_classes.h"
#include "standin_log.h"

namespace {

// Set when the DLL is attached; DllRegisterServer needs it to find the path of this DLL and not
// that of the host program.
HMODULE this_module = nullptr;
// Counts reader objects and factories alike. Together with locks it decides whether
// DllCanUnloadNow lets the DLL go.
LONG live_objects = 0;
LONG locks = 0;

// Only strings and 16-bit integers are written with their value; another type shows just its type
// number, so an unexpected argument type stands out in the log.
std::string describe(const VARIANT& value) {
  char text[1024];
  switch (V_VT(&value)) {
    case VT_BSTR:
      standin_utf16(V_BSTR(&value), text, sizeof text);
      return std::string("BSTR ") + text;
    case VT_I2:
      return "I2 " + std::to_string(V_I2(&value));
    default:
      return "VT " + std::to_string(V_VT(&value));
  }
}

struct Member {
  const wchar_t* name;
  DISPID id;
};
// The three classes share this table, so each answers to all the names whatever its ProgID. An id
// added here needs its name in member_name as well.
constexpr Member members[]{{L"SayString", 1}, {L"SpeakString", 2}, {L"silence", 3}};

// The "?" for an unknown id is also what Invoke tests to reject the call, so it must not become
// the name of a member.
const char* member_name(DISPID id) {
  for (const auto& member : members) {
    if (member.id == id) return id == 1 ? "SayString" : id == 2 ? "SpeakString" : "silence";
  }
  return "?";
}

// Expects result to be initialized already: the "empty" answer returns without touching it, which
// leaves VT_EMPTY. An unset variable, or one too long for the buffer, counts as "empty" too.
HRESULT probe_answer(VARIANT* result) {
  char setting[256];
  DWORD length = GetEnvironmentVariableA("PARLANCE_TEST_JAWS_PROBE", setting, sizeof setting);
  if (length == 0 || length >= sizeof setting || std::strcmp(setting, "empty") == 0) return S_OK;
  if (std::strcmp(setting, "fail") == 0) return E_FAIL;
  if (std::strcmp(setting, "true") == 0) {
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = VARIANT_TRUE;
  } else if (std::strncmp(setting, "text:", 5) == 0) {
    wchar_t wide[256];
    MultiByteToWideChar(CP_ACP, 0, setting + 5, -1, wide, 256);
    V_VT(result) = VT_BSTR;
    // The string passes to the caller, who frees it by clearing the variant.
    V_BSTR(result) = SysAllocString(wide);
  } else {
    V_VT(result) = VT_I4;
    // Base 0 accepts prefixes, so "0x10" gives 16 and "010" gives 8; a text that is no number
    // gives 0.
    V_I4(result) = std::strtol(setting, nullptr, 0);
  }
  return S_OK;
}

// IUnknown for an object that offers one interface besides IUnknown: counts
// references, logs its release ("<ProgID><what> released") and keeps the
// server's count of live objects.
template <class Interface>
class CountedObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, interface_id_)) {
      *out = static_cast<Interface*>(this);
      // The pointer handed out carries a reference of its own, which the caller must release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object may be deleted before the return.
    const ULONG left = InterlockedDecrement(&references_);
    if (left == 0) {
      // Must come before the delete, since it reads members of the object.
      standin_log("%s%s released", prog_id_, what_);
      InterlockedDecrement(&live_objects);
      delete this;
    }
    return left;
  }

 protected:
  CountedObject(const char* prog_id, const char* what, const IID& interface_id)
      : prog_id_(prog_id), what_(what), interface_id_(interface_id) {
    InterlockedIncrement(&live_objects);
  }
  // Protected, so that outside code ends an object through Release and not with delete; virtual,
  // so that the delete there runs the derived destructor.
  virtual ~CountedObject() = default;
  // Only the pointer is kept. It comes from the constant class table, which outlives every object.
  const char* prog_id_;

 private:
  const char* what_;
  const IID& interface_id_;
  // Starts at 1 for the creator, who must release it after handing the object out.
  LONG references_ = 1;
};

// The object behind a ProgID: callers turn a member name into an id with GetIDsOfNames and pass
// that id to Invoke. Both log before they check anything, so refused calls are recorded too.
class ReaderObject final : public CountedObject<IDispatch> {
 public:
  explicit ReaderObject(const char* prog_id) : CountedObject(prog_id, "", IID_IDispatch) {}

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    char name[256];
    standin_utf16(count ? names[0] : nullptr, name, sizeof name);
    standin_log("%s GetIDsOfNames %s count=%u lcid=%lu%s", prog_id_, name, count, (unsigned long)locale,
                IsEqualIID(iid, IID_NULL) ? "" : " riid-not-null");
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    // Ids are set to unknown first, so a failed lookup leaves no stale values behind. Only
    // names[0] is then looked up, and the match is case-sensitive.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (count == 0) return DISP_E_UNKNOWNNAME;
    for (const auto& member : members) {
      if (std::wcscmp(member.name, names[0]) == 0) {
        ids[0] = member.id;
        return S_OK;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD kind, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    std::string arguments;
    // COM passes arguments last first, and they are logged in that order: the text "hi" followed
    // by a 16-bit 0 appears as "I2 0, BSTR hi".
    for (UINT i = 0; i < parameters->cArgs; ++i) {
      arguments += (i ? ", " : "") + describe(parameters->rgvarg[i]);
    }
    standin_log("%s Invoke %s kind=%u lcid=%lu args=[%s] named=%u result=%s%s", prog_id_, member_name(id), kind,
                (unsigned long)locale, arguments.c_str(), parameters->cNamedArgs, result ? "yes" : "no",
                IsEqualIID(iid, IID_NULL) ? "" : " riid-not-null");
    if (std::strcmp(member_name(id), "?") == 0) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      // The caller's variant may hold anything, so it is made empty before probe_answer, which may
      // leave it as it is.
      VariantInit(result);
      return probe_answer(result);
    }
    return S_OK;
  }

 private:
  ~ReaderObject() override = default;
};

class Factory final : public CountedObject<IClassFactory> {
 public:
  explicit Factory(const char* prog_id) : CountedObject(prog_id, " factory", IID_IClassFactory) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    const char* asked = IsEqualIID(iid, IID_IDispatch)  ? "IDispatch"
                        : IsEqualIID(iid, IID_IUnknown) ? "IUnknown"
                                                        : "other";
    standin_log("%s CreateInstance %s%s", prog_id_, asked, outer ? " with outer" : "");
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new ReaderObject(prog_id_);
    const HRESULT outcome = object->QueryInterface(iid, out);
    // Drops the creator's reference. If QueryInterface succeeded, the caller's reference keeps the
    // object alive; if it failed, the count reaches 0 and the object is deleted, with its release
    // logged.
    object->Release();
    return outcome;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      InterlockedIncrement(&locks);
    } else {
      InterlockedDecrement(&locks);
    }
    return S_OK;
  }

 private:
  ~Factory() override = default;
};

// Creates the key, with missing parents, or opens an existing one, so registering again overwrites
// the values. A null name sets the key's default value.
bool set_value(HKEY root, const std::string& key, const char* name, const std::string& value) {
  HKEY handle;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The size of a REG_SZ value includes its closing zero, hence the + 1.
  const LONG outcome = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                      static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
  return outcome == ERROR_SUCCESS;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) this_module = instance;
  return TRUE;
}

// The new factory starts with one reference, so the same QueryInterface and Release pair as in
// CreateInstance leaves it to the caller, or deletes it if the interface is not offered.
HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID class_id, REFIID iid, void** out) {
  *out = nullptr;
  for (const auto& entry : tessel::speech::automation_classes) {
    if (IsEqualCLSID(class_id, entry.class_id)) {
      auto* factory = new Factory(entry.prog_id);
      const HRESULT outcome = factory->QueryInterface(iid, out);
      factory->Release();
      return outcome;
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() { return live_objects == 0 && locks == 0 ? S_OK : S_FALSE; }

// Writes both directions for each class: the ProgID leads to the CLSID, and the CLSID to this
// DLL's path. The first failed write ends the registration, and entries written before it stay.
HRESULT STDAPICALLTYPE DllRegisterServer() {
  char path[MAX_PATH];
  if (GetModuleFileNameA(this_module, path, MAX_PATH) == 0) return E_FAIL;
  for (const auto& entry : tessel::speech::automation_classes) {
    const std::string clsid_key = std::string("CLSID\\") + entry.class_id_text;
    if (!set_value(HKEY_CLASSES_ROOT, clsid_key + "\\InprocServer32", nullptr, path) ||
        !set_value(HKEY_CLASSES_ROOT, clsid_key + "\\InprocServer32", "ThreadingModel", "Apartment") ||
        !set_value(HKEY_CLASSES_ROOT, clsid_key + "\\ProgID", nullptr, entry.prog_id) ||
        !set_value(HKEY_CLASSES_ROOT, std::string(entry.prog_id) + "\\CLSID", nullptr, entry.class_id_text)) {
      return E_FAIL;
    }
  }
  return S_OK;
}

// Results of the deletes are ignored, so keys that are already gone do not make it fail.
HRESULT STDAPICALLTYPE DllUnregisterServer() {
  for (const auto& entry : tessel::speech::automation_classes) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + entry.class_id_text).c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, entry.prog_id);
  }
  return S_OK;
}

}  // extern "C"
