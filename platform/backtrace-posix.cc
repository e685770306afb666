#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "platform/backtrace.h"

namespace tessel {

std::string capture_backtrace(bool full) {
  void* frames[128];
  int count = backtrace(frames, 128);
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  if (!symbols) return {};
  // The short form leaves out the frames of the report machinery itself.
  int first = full ? 0 : 2;
  std::string text;
  for (int i = first; i < count; ++i) {
    text += "  ";
    text += std::to_string(i - first);
    text += ": ";
    text += symbols.get()[i];
    text += '\n';
  }
  return text;
}

}  // namespace tessel
