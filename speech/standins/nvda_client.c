/* Stand-in for NVDA's controller client: testIfRunning answers the number in
   PARLANCE_TEST_NVDA_TEST (1, not running, when unset); every call is logged.
   Built with NVDA_CLIENT_CANCEL it also has the cancel entry point. */
#include <windows.h>

#include <stdint.h>

#include "standin_log.h"

uint32_t __stdcall nvdaController_testIfRunning(void) {
  uint32_t answer = (uint32_t)standin_number("PARLANCE_TEST_NVDA_TEST", 1);
  standin_log("nvda testIfRunning -> %lu", (unsigned long)answer);
  return answer;
}

uint32_t __stdcall nvdaController_speakText(const wchar_t* text) {
  char shown[4096];
  standin_utf16(text, shown, sizeof shown);
  standin_log("nvda speakText %s", shown);
  return 0;
}

#ifdef NVDA_CLIENT_CANCEL
uint32_t __stdcall nvdaController_cancelSpeech(void) {
  standin_log("nvda cancelSpeech");
  return 0;
}
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  if (reason == DLL_PROCESS_DETACH) standin_log("nvda detach%s", reserved ? " at exit" : "");
  return TRUE;
}
