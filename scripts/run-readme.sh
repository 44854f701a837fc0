#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs the README's command blocks in a fresh clone of this repository, in
# the order they stand, as a new user would: each ```sh block that follows
# the line "<!-- scripts/run-readme.sh runs this block -->" is run with
# sh -eu from the clone's top folder (its output is shown when it fails),
# and the first failure stops the run.
# The blocks install for real (packages, the Debian package): run it as
# root, on a machine that may change. A kanaprint package already installed
# is removed first, so that the README's install block installs this one.
# The clone holds what is committed: changes not yet committed are not run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
marker="<!-- scripts/run-readme.sh runs this block -->"

work=$(mktemp -d "${TMPDIR:-/tmp}/kanaprint-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q "$root" "$work/clone"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "readme: uncommitted changes in $root are not in the clone" >&2
fi

# Each marked block to a file of its own, blocks.list naming them with the
# README line the block starts on.
awk -v marker="$marker" -v dir="$work" '
  $0 == marker { armed = 1; next }
  armed && /^```sh[ \t]*$/ { n++; file = sprintf("%s/block-%d.sh", dir, n); printf "" > file
                             print file, NR + 1 > (dir "/blocks.list"); inside = 1; armed = 0; next }
  armed && !/^[ \t]*$/ { printf "README.md:%d: the marker is not followed by a sh block\n", NR > "/dev/stderr"
                         bad = 1; armed = 0 }
  inside && /^```[ \t]*$/ { close(file); inside = 0; next }
  inside { print > file }
  END { if (inside) { print "README.md: a marked block is not closed" > "/dev/stderr"; bad = 1 }
        exit bad }
' "$work/clone/README.md"
if [ ! -s "$work/blocks.list" ]; then
  echo "readme: no block of README.md is marked with $marker" >&2
  exit 1
fi

if dpkg-query -W -f='${Status}' kanaprint 2>/dev/null | grep -q "ok installed"; then
  echo "readme: removing the kanaprint package that is installed"
  apt-get remove -y -q kanaprint >/dev/null
fi

passed=0
total=$(wc -l <"$work/blocks.list")
while read -r file line; do
  echo "readme: the block at README.md line $line:"
  sed 's/^/  | /' "$file"
  start=$(date +%s)
  if ! (cd "$work/clone" && sh -eu "$file") </dev/null >"$file.log" 2>&1; then
    tail -n 200 "$file.log"
    echo "readme: the block at README.md line $line failed" >&2
    echo "readme: $passed passed, 1 failed"
    exit 1
  fi
  echo "readme: passed in $(($(date +%s) - start)) s; its output ends:"
  tail -n 3 "$file.log" | sed 's/^/  > /'
  passed=$((passed + 1))
done <"$work/blocks.list"
echo "readme: $total blocks of README.md run"
echo "readme: $passed passed, 0 failed"
