#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Measures kanaprint against iconv and the cat pipe, side by side in one run,
# and prints the ratios of the performance goals. Run by hand (as root, it
# installs hyperfine and manpages-ja when they are missing):
#   bench/run.sh
# The corpus and the timings go to a fresh folder of its own, removed at the
# end: nothing already in the temporary directory is trusted or overwritten.
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/kanaprint-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
for p in hyperfine manpages-ja time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  apt-get update -q >/dev/null && apt-get install -y -q $missing >/dev/null
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKANAPRINT_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target kanaprint >/dev/null
k=$PWD/build-bench/src/kanaprint

sh bench/make-corpus.sh "$work" 100 >/dev/null
head -c 10000000 "$work/corpus.euc" | sed '$d' > "$work/small.euc"
python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
for name, unit in (("short", b"a\n"), ("long", b"\xb0\xa1")):
    for tag, n in (("10", 5_000_000), ("100", 50_000_000)):
        with open(f"{w}/{name}{tag}.txt", "wb") as f:
            f.write(unit * n + (b"\n" if name == "long" else b""))
PY

json() { echo "$work/$1.json"; }
hf() { name=$1; shift; hyperfine -N --warmup 2 --runs "${RUNS:-10}" --export-json "$(json "$name")" "$@" >/dev/null; }
hfs() { name=$1; shift; hyperfine --warmup 2 --runs "${RUNS:-10}" --export-json "$(json "$name")" "$@" >/dev/null; }

# 1. Throughput, each encoding beside iconv and the pipe.
hfs euc "$k -fc 0 < $work/corpus.euc > /dev/null" "iconv -f EUC-JP -t ISO-2022-JP $work/corpus.euc > /dev/null" "cat $work/corpus.euc | cat > /dev/null"
hfs sjis "$k -fc 1 < $work/corpus.sjis > /dev/null" "iconv -f SHIFT_JIS -t ISO-2022-JP $work/corpus.sjis > /dev/null" "cat $work/corpus.sjis | cat > /dev/null"
hfs jis "$k -fc 2 < $work/corpus.jis > /dev/null" "iconv -f ISO-2022-JP -t ISO-2022-JP $work/corpus.jis > /dev/null" "cat $work/corpus.jis | cat > /dev/null"
# 3. Scale: ten times the input.
hfs scale_text "$k < $work/small.euc > /dev/null" "$k < $work/corpus.euc > /dev/null"
hfs scale_short "$k < $work/short10.txt > /dev/null" "$k < $work/short100.txt > /dev/null"
hfs scale_long "$k < $work/long10.txt > /dev/null" "$k < $work/long100.txt > /dev/null"
# 4. Start-up.
RUNS=300 hf startup "$k -in /dev/null -out /dev/null" "cat /dev/null"

# 2. Memory: peak resident set, streaming 1 GB and holding 100 MB twice.
peak() { /usr/bin/time -f %M sh -c "$1" 2>&1 >/dev/null | tail -n 1; }
stream_kb=$(/usr/bin/time -f %M sh -c "for i in 1 2 3 4 5 6 7 8 9 10; do cat $work/corpus.euc; done | $k > /dev/null" 2>&1 | tail -n 1)
hold_kb=$( { /usr/bin/time -f %M "$k" -cp 2 < "$work/corpus.euc" > /dev/null; } 2>&1 | tail -n 1)
body_bytes=$("$k" -np 1 < "$work/corpus.euc" | wc -c)

python3 - "$work" "$stream_kb" "$hold_kb" "$body_bytes" <<'PY'
import json, sys
w, stream_kb, hold_kb, body = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
def means(name):
    return [r["mean"] for r in json.load(open(f"{w}/{name}.json"))["results"]]
print("goal 1, throughput on 100 MB of real text (mean seconds; ratio to iconv, to the cat pipe)")
for name in ("euc", "sjis", "jis"):
    k, iconv, cat = means(name)
    ok = k <= iconv / 10 and k <= 2.5 * cat
    print(f"  {name:5} kanaprint {k:.3f}  iconv {iconv:.3f}  cat|cat {cat:.3f}   "
          f"{k / iconv:.3f} of iconv, {k / cat:.2f} x the pipe  {'ok' if ok else 'MISSED'}")
mib = 1024
print("goal 2, peak resident memory")
print(f"  one copy, 1 GB streamed: {stream_kb / mib:.1f} MiB  {'ok' if stream_kb < 16 * mib else 'MISSED'}")
print(f"  two copies, body {body / 2**20:.1f} MiB held: {hold_kb / mib:.1f} MiB  "
      f"{'ok' if hold_kb * 1024 <= body + 16 * 2**20 else 'MISSED'}")
print("goal 3, ten times the input (ratio of times, at most 11)")
for name in ("scale_text", "scale_short", "scale_long"):
    small, big = means(name)
    print(f"  {name[6:]:5} {big / small:5.2f}  {'ok' if big <= 11 * small else 'MISSED'}")
k, cat = means("startup")
print(f"goal 4, empty job: {k * 1000:.2f} ms, cat /dev/null {cat * 1000:.2f} ms, "
      f"{k / cat:.2f} x  {'ok' if k <= 1.5 * cat else 'MISSED'}")
PY
