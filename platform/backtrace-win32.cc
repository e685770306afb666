/*
 * Captures up to 62 return addresses of the calling thread and prints them as numbers, without
 * looking up symbols.
 */
#include <windows.h>

#include <cstdio>

#include "platform/backtrace.h"

namespace tessel {

std::string capture_backtrace(bool full) {
  void* frames[62];
  // Skipping one frame leaves out this function itself.
  USHORT count = CaptureStackBackTrace(full ? 0 : 1, 62, frames, nullptr);
  HMODULE self = GetModuleHandleW(nullptr);
  std::string text;
  for (USHORT i = 0; i < count; ++i) {
    char line[96];
    auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
    // The offset from the executable's base still identifies a place when the executable is loaded
    // at another address.
    if (full)
      std::snprintf(line, sizeof line, "  %u: 0x%08lx (module offset 0x%lx)\n", i, static_cast<unsigned long>(address),
                    static_cast<unsigned long>(address - reinterpret_cast<std::uintptr_t>(self)));
    else
      std::snprintf(line, sizeof line, "  %u: 0x%08lx\n", i, static_cast<unsigned long>(address));
    text += line;
  }
  return text;
}

}  // namespace tessel
