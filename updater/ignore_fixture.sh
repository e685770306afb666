#!/bin/sh
# Builds (setup) or removes (cleanup) a working folder with links in DIR,
# natively, so that they are host-side links also for the Windows build's
# tests under Wine, which cannot make them.
#
#   ignore_fixture.sh setup|cleanup DIR
set -eu
mode=$1
dir=$2
rm -rf "$dir"
[ "$mode" = cleanup ] && exit 0

folder=$dir/linked
mkdir -p "$folder/sub"
cd "$folder"
printf '*.log\n' > tessel-standard.update-ignore
printf 'a\n' > a.log
printf 'a\n' > a.txt
printf 'b\n' > sub/b.log
ln -s . back            # the working folder itself
ln -s .. sub/up         # back up to the working folder
ln -s missing dangling  # nothing behind it (Wine does not list it)
