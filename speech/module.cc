// The module's exports, its Lua entry and its life in the process.
//
// The bindings are made on the first call into any export, on the calling
// thread (in the host, the Lua thread that loaded the module), and not in the
// loader notification: loading libraries, starting COM and creating
// automation objects (possibly an out-of-process server) under the loader
// lock can deadlock. They are made once and never retried. They are given up
// in the detach notification when the library is freed while the process goes
// on, the one place that sees the last user go (several Lua states may share
// the module); at process exit Windows frees everything and nothing is called.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "speech/reader_bindings.h"
#include "speech/selection.h"
#include "speech/win32_reader_port.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

tessel::speech::ReaderBindings bindings;
bool bound = false;

tessel::speech::Win32ReaderPort reader_port(bindings);

// The bindings, made on the first call.
tessel::speech::Win32ReaderPort& port() {
  if (!bound) {
    bound = true;
    tessel::speech::make_bindings(bindings);
  }
  return reader_port;
}

}  // namespace

extern "C" {

int __cdecl say(const char* text) { return tessel::speech::say(port(), text); }

int __cdecl halRunning() { return tessel::speech::hal_running(port()); }

int __cdecl we_running() { return tessel::speech::we_running(port()); }

// The Lua function "say": argument 1 as a string (a number in Lua's string
// form), cut at its first zero byte. Nothing with a destructor lives across
// the argument check, which may raise a Lua error.
int __cdecl nvda_say(lua_State* state) {
  port();
  const char* text = luaL_checklstring(state, 1, nullptr);
  const std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy) {
    std::memcpy(copy, text, length + 1);
    say(copy);
    std::free(copy);
  }
  return 0;
}

// The Lua function "stop"; reachable only through the table.
static int nvda_stop(lua_State*) {
  tessel::speech::stop(port());
  return 0;
}

static const luaL_Reg nvda_functions[] = {{"say", nvda_say}, {"stop", nvda_stop}, {nullptr, nullptr}};

// The module "audio": registers the table "nvda" and hands it back.
int __cdecl luaopen_audio(lua_State* state) {
  port();
  luaL_register(state, "nvda", nvda_functions);
  return 1;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // reserved is null when the library is freed, non-null at process exit.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr && bound) {
    tessel::speech::give_up_bindings(bindings);
    bound = false;
  }
  return TRUE;
}

}  // extern "C"
