# Lua 5.1 for Windows, built from Debian's lua5.1 source package (fetched by
# .ci/install): lua5.1.dll with its import library, and lua.exe.
set(TESSEL_LUA51_SOURCE /opt/tessel/lua5.1-src CACHE PATH "Unpacked lua5.1 source package")
set(lua_src ${TESSEL_LUA51_SOURCE}/src)
if(NOT EXISTS ${lua_src}/lua.h)
  message(FATAL_ERROR "Lua 5.1 sources not found in ${TESSEL_LUA51_SOURCE}: run .ci/install")
endif()

set(lua_core lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring ltable ltm
  lundump lvm lzio lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
list(TRANSFORM lua_core PREPEND ${lua_src}/)
list(TRANSFORM lua_core APPEND .c)

add_library(lua51 SHARED ${lua_core})
set_target_properties(lua51 PROPERTIES OUTPUT_NAME lua5.1 PREFIX "" IMPORT_PREFIX lib C_STANDARD 99)
target_compile_definitions(lua51 PUBLIC LUA_BUILD_AS_DLL)
target_include_directories(lua51 SYSTEM PUBLIC ${lua_src})
# Lua's own sources are not held to the project's warning set.
target_compile_options(lua51 PRIVATE -w -O2)

add_executable(lua ${lua_src}/lua.c)
target_link_libraries(lua PRIVATE lua51)
target_compile_options(lua PRIVATE -w)
