#!/usr/bin/env bash
# Checks parlance.dll's tables: it imports only system libraries and
# lua5.1.dll, and exports exactly its five functions under undecorated names.
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")
imports=$(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p' | sort)
allowed='^(KERNEL32\.dll|USER32\.dll|ole32\.dll|OLEAUT32\.dll|msvcrt\.dll|lua5\.1\.dll)$'
status=0
if bad=$(printf '%s\n' "$imports" | grep -Eiv "$allowed"); then
  echo "unexpected imports: $bad"
  status=1
fi
printf '%s\n' "$imports" | grep -qx 'lua5.1.dll' || { echo "lua5.1.dll not imported"; status=1; }
# The export name table: lines "[ n] name" after "[Ordinal/Name Pointer] Table".
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^\s*\[\s*[0-9]*\]\s*//p' | sort | tr '\n' ' ')
expected='halRunning luaopen_audio nvda_say say we_running '
if [ "$exports" != "$expected" ]; then
  echo "exports: '$exports', expected '$expected'"
  status=1
fi
exit $status
