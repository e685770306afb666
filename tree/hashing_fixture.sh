#!/bin/sh
# Builds (setup) or removes (cleanup) the walk's test tree in DIR, natively,
# so that the links in it are host-side links also for the Windows build's
# tests under Wine, which cannot make them.
#
#   hashing_fixture.sh setup|cleanup DIR
set -eu
mode=$1
dir=$2
# Lets removal reach what the tests made unlistable.
[ -d "$dir" ] && chmod -R u+rwx "$dir"
rm -rf "$dir"
[ "$mode" = cleanup ] && exit 0

root=$dir/tree
mkdir -p "$root"
cd "$root"
printf 'top\n' > top.txt
: > empty
mkdir -p a/b
printf 'x\n' > a/b/x.txt
ln -s .. a/b/up           # back to a: a loop
ln -s .. a/toroot         # back to the root: a loop
ln -s a linked            # a folder through a link, and its loops again
ln -s top.txt filelink    # a file through a link
ln -s missing dangling    # nothing behind it
ln -s selfloop selfloop   # a link to itself
ln -s . ignloop           # ignored, and a loop all the same
deep=deep/1/2/3/4/5/6/7/8/9
mkdir -p "$deep/10" "$deep/locked11"
printf 'x\n' > "$deep/f11.txt"        # 11 components
printf 'x\n' > "$deep/10/f12.txt"     # 12 components
printf 'x\n' > "$deep/locked11/f12.txt"
mkdir unlisted
printf 'x\n' > unlisted/inside.txt
mkdir -p skip/noread
printf 'x\n' > skip/inner.txt
printf 'x\n' > skip/noread/inner.txt
ln -s .. skip/loop
printf 'secret\n' > secret.txt

# What cannot be read or listed by an unprivileged user; the Windows tests
# hold these open without sharing instead.
chmod 000 "$deep/locked11" unlisted skip/noread secret.txt
