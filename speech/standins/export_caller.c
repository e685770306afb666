/* Calls the module's C exports the way an ordinary C caller does: loads
   parlance.dll by name and calls, in order, what its arguments say:
   "say-null", "say:<text>", "hal", "we". Prints each result on a line. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

typedef int(__cdecl* SayFunction)(const char*);
typedef int(__cdecl* TestFunction)(void);

int main(int argc, char** argv) {
  HMODULE module = LoadLibraryA("parlance.dll");
  if (!module) return 2;
  SayFunction say = (SayFunction)(void*)GetProcAddress(module, "say");
  TestFunction hal = (TestFunction)(void*)GetProcAddress(module, "halRunning");
  TestFunction we = (TestFunction)(void*)GetProcAddress(module, "we_running");
  if (!say || !hal || !we) return 3;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "say-null") == 0) {
      printf("say(NULL) = %d\n", say(NULL));
    } else if (strncmp(argv[i], "say:", 4) == 0) {
      printf("say = %d\n", say(argv[i] + 4));
    } else if (strcmp(argv[i], "hal") == 0) {
      printf("halRunning = %d\n", hal());
    } else if (strcmp(argv[i], "we") == 0) {
      printf("we_running = %d\n", we());
    }
  }
  return 0;
}
