#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the fuzz targets with clang and runs each for a bounded time on its
# seed corpus. Any crash or broken property fails the run; the input that
# caused it is copied to tests/fuzz/regressions/<target>/, where the replay
# test keeps checking it once it is committed.
#   KANAPRINT_FUZZ_SECONDS  time per target (default 45)
#   KANAPRINT_FUZZ_BUILD    build folder (default build-fuzz)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
sh scripts/deps.sh
seconds=${KANAPRINT_FUZZ_SECONDS:-45}
build=${KANAPRINT_FUZZ_BUILD:-build-fuzz}
# Each target: its name, folder of the build, seed corpus, where a failing
# input is kept (its replay test reads that folder).
targets="body:tests/fuzz:tests/fuzz/corpus/body:tests/fuzz/regressions/body
command_line:tests/fuzz:tests/fuzz/corpus/command_line:tests/fuzz/regressions/command_line
job:tests/fuzz:tests/fuzz/corpus/job:tests/fuzz/regressions/job
view:tests/view:tests/view/corpus:tests/view/corpus"
names=$(for t in $targets; do printf 'fuzz_%s ' "${t%%:*}"; done)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKANAPRINT_FUZZ=ON
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $names

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=""
summary=""
for entry in $targets; do
  t=${entry%%:*}
  rest=${entry#*:}
  dir=${rest%%:*}
  rest=${rest#*:}
  corpus=${rest%%:*}
  keep=${rest#*:}
  # New inputs go to a scratch folder: the committed corpus is only read.
  mkdir -p "$work/$t" "$work/$t-artifacts"
  status=0
  "$build/$dir/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$t-artifacts/" \
    "$work/$t" "$root/$corpus" >"$work/$t.log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
  summary="$summary
  fuzz_$t: ${runs:-?} executions, exit status $status"
  if [ "$status" -ne 0 ]; then
    failed="$failed $t"
    tail -n 60 "$work/$t.log"
    mkdir -p "$keep"
    for f in "$work/$t-artifacts"/*; do
      [ -e "$f" ] || continue
      cp "$f" "$keep/"
      echo "kept $keep/$(basename "$f"):"
      od -A d -t x1 "$f" | head -n 20
    done
  fi
done
echo "fuzzing, $seconds s per target:$summary"
if [ -n "$failed" ]; then
  echo "fuzz targets that failed:$failed" >&2
  exit 1
fi
