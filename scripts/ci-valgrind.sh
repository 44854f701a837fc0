#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs the sample jobs under valgrind's memcheck: each sample text with its
# kanji code, once with one copy (the body streamed) and once with two (the
# body held), from standard input and from an input file. Any invalid access
# or leak fails the run, and so does a status other than the job's own.
#   KANAPRINT_VALGRIND_BUILD  build folder (default build-valgrind)
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
build=${KANAPRINT_VALGRIND_BUILD:-build-valgrind}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANAPRINT_SANITIZE=OFF \
  -DKANAPRINT_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target kanaprint

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# memcheck STATUS ARGS...: runs the job; its status must be STATUS, and any
# memcheck error makes it 99.
memcheck() {
  want=$1
  shift
  status=0
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect,possible -q "$build/src/kanaprint" "$@" || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "memcheck: kanaprint $* gave status $status, not $want" >&2
    exit 1
  fi
}
runs=0
for sample in euc-jp:0 sjis:1 jis:2; do
  text="examples/sample.${sample%:*}.txt"
  code=${sample#*:}
  for copies in 1 2; do
    echo "memcheck: $text -fc $code -cp $copies"
    memcheck 0 -fc "$code" -cp "$copies" <"$text" >"$work/piped.prn"
    memcheck 0 -fc "$code" -cp "$copies" -in "$text" -out "$work/file.prn"
    cmp "$work/piped.prn" "$work/file.prn"
    memcheck 0 -fc "$code" -cp "$copies" -fm 1 <"$text" >/dev/null
    runs=$((runs + 3))
  done
done
# Failures end the job on other paths, which must be as clean.
echo "memcheck: failures"
memcheck 1 -in "$work/missing" -out "$work/never.prn" 2>/dev/null
[ ! -e "$work/never.prn" ]
memcheck 28 -cp 2 <examples/sample.euc-jp.txt >/dev/full 2>/dev/null
memcheck 1 -out "$work/missing/job.prn" <examples/sample.euc-jp.txt 2>/dev/null
memcheck 0 -h 2>/dev/null
runs=$((runs + 4))
echo "memcheck: $runs runs, no errors"
