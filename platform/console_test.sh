#!/usr/bin/env bash
# The console probe writes UTF-8 text: through a pipe the bytes arrive as
# they are and no stream is a terminal; under a pseudo-terminal both streams
# are terminals and the text arrives intact (on Windows it goes to the console
# as UTF-16 and comes back out as UTF-8).
# Usage: console_test.sh PROBE [RUNNER]
set -u
probe=$1
runner=${2:-}
text=$'caf\u00e9 \u2713 \u00fcber'
status=0

piped=$($runner "$probe" "$text" 2>/dev/null | cat)
expected=$'terminal out=0 err=0\n'"$text"
if [ "$piped" != "$expected" ]; then
  printf 'through a pipe, expected:\n%s\ngot:\n%s\n' "$expected" "$piped"
  status=1
fi

command=$(printf '%q ' $runner "$probe" "$text")
# Wine wraps console writes in cursor hide/show sequences; the terminal adds
# carriage returns.
shown=$(script -qec "$command" /dev/null </dev/null | sed -e $'s/\x1b\\[?25[lh]//g' -e $'s/\r$//' | tr -d '\r')
expected=$'terminal out=1 err=1\n'"$text"
if [ "$shown" != "$expected" ]; then
  printf 'under a pseudo-terminal, expected:\n%s\ngot:\n%s\n' "$expected" "$shown" | od -c | head -20
  status=1
fi
exit $status
