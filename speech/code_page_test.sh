#!/usr/bin/env bash
# The Dolphin byte count in a double-byte ANSI code page: lua.exe runs with a
# Japanese locale, so its code page is 932 (Shift-JIS), and speaks two
# double-byte characters (4 bytes) through the stand-in dolapi. Wine takes a
# process's code page from its Unix locale, so this one process is started
# here with that locale rather than through the test's emulator.
set -euo pipefail
bin=$1
: "${TESSEL_WINEPREFIX:?TESSEL_WINEPREFIX must name the test prefix}"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$bin/lua.exe" "$bin/lua5.1.dll" "$bin/parlance.dll" "$bin/speech-standins/dolapi.dll" "$folder/"
cat >"$folder/case.lua" <<'LUA'
assert(package.loadlib("parlance.dll", "luaopen_audio"))()
nvda.say("\130\160\130\162")
LUA
(
  cd "$folder"
  export WINEPREFIX="$TESSEL_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export PARLANCE_TEST_LOG=log.txt PARLANCE_TEST_DOLPHIN_SYSTEM=1
  unset DISPLAY
  env LC_ALL=ja_JP.UTF-8 wine lua.exe case.lua
)
expected='dolapi GetSystem -> 1
dolapi Command [42 30 44 30 00 00 00 00 00 00] 10 1'
actual=$(grep '^dolapi' "$folder/log.txt" | grep -v detach)
if [ "$actual" != "$expected" ]; then
  printf 'log:\n%s\nexpected:\n%s\n' "$actual" "$expected"
  exit 1
fi
