/* Stand-in for Dolphin's client library: answers GetSystem with the number in
   PARLANCE_TEST_DOLPHIN_SYSTEM (0, not running, when unset) and logs every
   call; the speech buffer is logged as bytes, as many as the count says. */
#include <windows.h>

#include <stdint.h>

#include "standin_log.h"

int32_t __stdcall DolAccess_GetSystem(void) {
  int32_t answer = (int32_t)standin_number("PARLANCE_TEST_DOLPHIN_SYSTEM", 0);
  standin_log("dolapi GetSystem -> %ld", (long)answer);
  return answer;
}

uint32_t __stdcall DolAccess_Command(const void* data, uint32_t byte_count, uint32_t command) {
  char bytes[4096];
  standin_hex(data, byte_count, bytes, sizeof bytes);
  standin_log("dolapi Command [%s] %lu %lu", bytes, (unsigned long)byte_count, (unsigned long)command);
  return 0;
}

uint32_t __stdcall DolAccess_Action(uint32_t action) {
  standin_log("dolapi Action %lu", (unsigned long)action);
  return 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  if (reason == DLL_PROCESS_DETACH) standin_log("dolapi detach%s", reserved ? " at exit" : "");
  return TRUE;
}
