#include "speech/reader_bindings.h"

#include <objbase.h>

namespace tessel::speech {
namespace {

template <typename Entry>
Entry entry_point(HMODULE library, const char* name) {
  return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// A new instance through the class factory of the ProgID, asked for IDispatch;
// null when any step fails. It never attaches to a running instance.
IDispatch* create_object(const char* prog_id) {
  wchar_t wide[64];
  if (MultiByteToWideChar(CP_ACP, 0, prog_id, -1, wide, 64) == 0) return nullptr;
  CLSID class_id;
  if (FAILED(CLSIDFromProgID(wide, &class_id))) return nullptr;
  IClassFactory* factory = nullptr;
  if (FAILED(CoGetClassObject(class_id, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory))) ||
      factory == nullptr) {
    return nullptr;
  }
  IDispatch* object = nullptr;
  const HRESULT created = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
  factory->Release();
  return SUCCEEDED(created) ? object : nullptr;
}

}  // namespace

void make_bindings(ReaderBindings& bindings) {
  // S_FALSE (the thread already had COM) counts as success too.
  bindings.com_initialised = SUCCEEDED(CoInitialize(nullptr));

  bindings.nvda_library = LoadLibraryA("nvdaControllerClient32.dll");
  if (bindings.nvda_library) {
    bindings.nvda_speak_text = entry_point<NvdaSpeakText>(bindings.nvda_library, "nvdaController_speakText");
    bindings.nvda_test_if_running =
        entry_point<NvdaTestIfRunning>(bindings.nvda_library, "nvdaController_testIfRunning");
  }

  bindings.dolphin_library = LoadLibraryA("dolapi.dll");
  if (bindings.dolphin_library) {
    bindings.dolphin_get_system = entry_point<DolphinGetSystem>(bindings.dolphin_library, "_DolAccess_GetSystem@0");
    bindings.dolphin_command = entry_point<DolphinCommand>(bindings.dolphin_library, "_DolAccess_Command@12");
    bindings.dolphin_action = entry_point<DolphinAction>(bindings.dolphin_library, "_DolAccess_Action@4");
  }

  bindings.jaws_object = create_object("freedomsci.jawsapi");
  if (!bindings.jaws_object) bindings.jaws_object = create_object("jfwapi");
  bindings.window_eyes_object = create_object("gwspeak.speak");
}

void give_up_bindings(ReaderBindings& bindings) {
  // The objects belong to the apartment, so they go before COM ends.
  if (bindings.jaws_object) bindings.jaws_object->Release();
  if (bindings.window_eyes_object) bindings.window_eyes_object->Release();
  if (bindings.com_initialised) CoUninitialize();
  if (bindings.nvda_library) FreeLibrary(bindings.nvda_library);
  if (bindings.dolphin_library) FreeLibrary(bindings.dolphin_library);
  bindings = ReaderBindings{};
}

}  // namespace tessel::speech
