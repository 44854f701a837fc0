#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The long fuzz run, for a machine with time: every fuzz target the build
# lists (kanaprint_fuzz_target in cmake/fuzzing.cmake), or the ones named,
# until it has run KANAPRINT_FUZZ_RUNS inputs (default ten million), shared
# out among KANAPRINT_FUZZ_WORKERS processes (default one per core) that
# exchange what they find through one corpus folder. It prints, for each
# target, the executions, the time, the executions a second, the inputs the
# corpus grew by and the largest memory a worker used. A crash or broken
# property fails the run and keeps the input that caused it in the target's
# folder for failing inputs, as scripts/ci-fuzz.sh does.
#   scripts/fuzz-long.sh [TARGET...]     e.g. scripts/fuzz-long.sh fuzz_body fuzz_job
#   KANAPRINT_FUZZ_RUNS     executions per target (default 10000000)
#   KANAPRINT_FUZZ_WORKERS  processes per target (default: the number of cores)
#   KANAPRINT_FUZZ_SECONDS  at most this long per target (default: no bound);
#                           a target stopped by it is shown as "time up"
#   KANAPRINT_FUZZ_JOBS     build jobs (default: the number of cores)
#   KANAPRINT_FUZZ_BUILD    build folder (default build-fuzz)
#   KANAPRINT_FUZZ_WORK     folder for the grown corpora and logs (default: a
#                           fresh temporary one, removed at the end)
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
runs=${KANAPRINT_FUZZ_RUNS:-10000000}
workers=${KANAPRINT_FUZZ_WORKERS:-$(nproc)}
build=${KANAPRINT_FUZZ_BUILD:-build-fuzz}
bound=${KANAPRINT_FUZZ_SECONDS:-0}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKANAPRINT_FUZZ=ON >/dev/null
cmake --build "$build" -j "${KANAPRINT_FUZZ_JOBS:-$(nproc)}" --target kanaprint_fuzz >/dev/null

if [ -n "${KANAPRINT_FUZZ_WORK:-}" ]; then
  work=$KANAPRINT_FUZZ_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
per_worker=$(( (runs + workers - 1) / workers ))
tab=$(printf '\t')
failed=""
echo "target: executions, seconds, executions a second, coverage (edges, features), corpus growth," \
  "largest worker memory"
while IFS="$tab" read -r name binary corpus keep options; do
  if [ "$#" -gt 0 ]; then
    case " $* " in *" $name "*) ;; *) continue ;; esac
  fi
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  [ -d "$corpus" ] || corpus=""
  before=$(ls "$work/$name/corpus" | wc -l)
  start=$(date +%s)
  pids=""
  i=0
  while [ "$i" -lt "$workers" ]; do
    # Each worker reloads the shared corpus every second, so what one finds
    # the others start from.
    "$binary" -runs="$per_worker" -max_total_time="$bound" -max_len=4096 -timeout=60 -rss_limit_mb=2048 \
      -reload=1 -seed=$((i + 1)) -print_final_stats=1 \
      -artifact_prefix="$work/$name/artifacts/" $options \
      "$work/$name/corpus" ${corpus:+"$corpus"} >"$work/$name/worker-$i.log" 2>&1 </dev/null &
    pids="$pids $!"
    i=$((i + 1))
  done
  status=0
  for pid in $pids; do
    wait "$pid" || status=$?
  done
  seconds=$(( $(date +%s) - start ))
  [ "$seconds" -gt 0 ] || seconds=1
  executions=$(cat "$work/$name"/worker-*.log |
    sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { print n + 0 }')
  memory=$(cat "$work/$name"/worker-*.log |
    sed -n 's/^stat::peak_rss_mb: *//p' | awk '$1 > m { m = $1 } END { print m + 0 }')
  grown=$(( $(ls "$work/$name/corpus" | wc -l) - before ))
  # The coverage the workers reached: the most of any one worker's last
  # report (they share their corpus, so each ends near the others).
  coverage=$(cat "$work/$name"/worker-*.log | sed -n 's/^#[0-9]*.* cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p' |
    awk '$1 > c { c = $1 } $2 > f { f = $2 } END { print c + 0 " edges, " f + 0 " features" }')
  short=""
  [ "$executions" -ge "$runs" ] || short=", time up"
  echo "$name: $executions executions, $seconds s, $((executions / seconds))/s, $coverage," \
    "corpus +$grown inputs, $memory MB, exit status $status$short"
  if [ "$status" -ne 0 ]; then
    failed="$failed $name"
    grep -h -A 20 -E "ERROR|property broken" "$work/$name"/worker-*.log | head -n 60
    mkdir -p "$keep"
    for f in "$work/$name/artifacts"/*; do
      [ -e "$f" ] || continue
      cp "$f" "$keep/"
      echo "kept $keep/$(basename "$f")"
    done
  fi
done < "$build/fuzz-targets.txt"
if [ -n "$failed" ]; then
  echo "fuzz targets that failed:$failed" >&2
  exit 1
fi
