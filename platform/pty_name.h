// Recognises the pipe names behind an msys or cygwin shell's pseudo-terminal.
#pragma once

#include <string_view>

namespace tessel {

// Whether name (a pipe's name as the system gives it, starting with "\") has
// the form "\msys-<hex>-pty<n>-from-master" or "-to-master" (also with
// "cygwin-" in place of "msys-").
bool is_msys_pty_name(std::wstring_view name);

}  // namespace tessel
