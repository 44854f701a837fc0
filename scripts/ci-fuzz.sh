#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the fuzz targets with clang and runs each for a bounded time on its
# seed corpus. Any crash or broken property fails the run; the input that
# caused it is copied to the target's folder for failing inputs, where the
# replay tests keep checking it once it is committed. The targets are the
# ones the build lists (kanaprint_fuzz_target in cmake/fuzzing.cmake).
#   KANAPRINT_FUZZ_SECONDS  time per target (default 30: a dozen targets in six
#                           minutes)
#   KANAPRINT_FUZZ_BUILD    build folder (default build-fuzz)
#   KANAPRINT_FUZZ_JOBS     build jobs (default: the number of cores)
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
seconds=${KANAPRINT_FUZZ_SECONDS:-30}
build=${KANAPRINT_FUZZ_BUILD:-build-fuzz}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKANAPRINT_FUZZ=ON
cmake --build "$build" -j "${KANAPRINT_FUZZ_JOBS:-$(nproc)}" --target kanaprint_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=""
summary=""
tab=$(printf '\t')
while IFS="$tab" read -r name binary corpus keep options; do
  # New inputs go to a scratch folder: the committed corpus is only read.
  # A target without a seed corpus starts from nothing.
  mkdir -p "$work/$name" "$work/$name-artifacts"
  [ -d "$corpus" ] || corpus=""
  status=0
  "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name-artifacts/" $options \
    "$work/$name" ${corpus:+"$corpus"} >"$work/$name.log" 2>&1 </dev/null || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
  summary="$summary
  $name: ${runs:-?} executions, exit status $status"
  if [ "$status" -ne 0 ]; then
    failed="$failed $name"
    tail -n 60 "$work/$name.log"
    mkdir -p "$keep"
    for f in "$work/$name-artifacts"/*; do
      [ -e "$f" ] || continue
      cp "$f" "$keep/"
      echo "kept $keep/$(basename "$f"):"
      od -A d -t x1 "$f" | head -n 20
    done
  fi
done < "$build/fuzz-targets.txt"
echo "fuzzing, $seconds s per target:$summary"
if [ -n "$failed" ]; then
  echo "fuzz targets that failed:$failed" >&2
  exit 1
fi
