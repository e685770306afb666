// Shows the screen readers' top-level windows for a test: "jaws" makes the
// window of class "JFWUI2" titled "JAWS", "window-eyes" the one of class
// "GWMExternalControl" titled "External Control". Arguments: the ready event's
// name, the quit event's name, then the windows wanted. It signals the ready
// event once the windows exist and ends when the quit event is set (or after
// two minutes).
#include <windows.h>

#include <cstring>

namespace {

bool make_window(const char* class_name, const char* title) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = class_name;
  if (!RegisterClassA(&window_class)) return false;
  return CreateWindowExA(0, class_name, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                         window_class.hInstance, nullptr) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "jaws") == 0 && !make_window("JFWUI2", "JAWS")) return 3;
    if (std::strcmp(argv[i], "window-eyes") == 0 && !make_window("GWMExternalControl", "External Control")) return 3;
  }
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
  if (!ready || !quit) return 4;
  SetEvent(ready);
  const DWORD deadline = GetTickCount() + 120000;
  for (;;) {
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(deadline - now) <= 0) return 5;
    const DWORD woken = MsgWaitForMultipleObjects(1, &quit, FALSE, deadline - now, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return 0;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
}
