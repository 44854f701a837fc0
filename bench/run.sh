#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Measures kanaprint side by side with the bare copy, cat and iconv on real
# Japanese text, and prints each goal as a ratio of medians of alternating
# pairs (bench/pairs.py). Run by hand (as root, it installs what it needs):
#   bench/run.sh [SIZE_MB [SECTION...]]
# SIZE_MB is the size of each input (100 by default); the sections are
# throughput, iconv, inputs, copies, memory, scale, startup, cups (all by
# default), so `bench/run.sh 1000 throughput` gives the throughput rows at 1 GB
# and `bench/run.sh 1000 cups` the CUPS filter's at 1 GB. RUNS
# sets the number of pairs; KANAPRINT names another kanaprint to measure (an
# older build, for a before and after), KANAPRINT_CONVERT_MEMORY its
# conversion in memory; KANAPRINT_JOBS the build's parallel jobs (the number
# of processors by default). Everything goes to a fresh folder of its own,
# removed at the end: nothing in the temporary directory is trusted.
#
# A row is one line in a section: ratio LABEL GOAL 'CMD' 'BASELINE' (GOAL is
# the largest ratio that meets it, or -), per_byte for inputs of different
# sizes, peak_kb for memory.
set -eu
cd "$(dirname "$0")/.."
size=${1:-100}
[ $# -gt 0 ] && shift
sections=${*:-throughput iconv inputs copies memory scale startup cups}
work=$(mktemp -d "${TMPDIR:-/tmp}/kanaprint-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
for p in hyperfine manpages-ja time libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  apt-get update -q >/dev/null && apt-get install -y -q $missing >/dev/null
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKANAPRINT_TESTS=OFF -DKANAPRINT_BENCH=ON >/dev/null
cmake --build build-bench -j "${KANAPRINT_JOBS:-$(nproc)}" \
  --target kanaprint kanaprint_readwrite kanaprint_convert_memory texttokanaprint >/dev/null
k=${KANAPRINT:-$PWD/build-bench/src/kanaprint}
filter=${TEXTTOKANAPRINT:-$PWD/build-bench/src/cups/texttokanaprint}
rw=$PWD/build-bench/bench/kanaprint_readwrite
mem=${KANAPRINT_CONVERT_MEMORY:-$PWD/build-bench/bench/kanaprint_convert_memory}
export RESULTS="$work/results.tsv"

# The inputs: the corpus in its three encodings, and the inputs that are
# hardest per byte, each of the same size.
sh bench/make-corpus.sh "$work" "$size" >/dev/null
case " $sections " in
  *" inputs "* | *" memory "* | *" scale "*) python3 bench/make-inputs.py "$work" "$size" ;;
esac
bytes() { wc -c < "$1"; }

ratio() { python3 bench/pairs.py "$@"; }
per_byte() {  # LABEL GOAL CMD FILE BASELINE_CMD BASELINE_FILE
  python3 bench/pairs.py "$1" "$2" "$3" "$5" "$(bytes "$4")" "$(bytes "$6")"
}
peak_kb() { /usr/bin/time -f %M sh -c "$1" 2>&1 >/dev/null | tail -n 1; }

# Encodings: name, kanji code, iconv's name.
encodings="euc 0 EUC-JP
sjis 1 SHIFT_JIS
jis 2 ISO-2022-JP"

throughput() {
  echo "throughput, $size MB (median ms of kanaprint, of the baseline; ratio)"
  echo "$encodings" | while read -r e code _; do
    ratio "$e to /dev/null, to the bare copy" 2 "$k -fc $code < $work/corpus.$e > /dev/null" \
      "$rw < $work/corpus.$e > /dev/null"
  done
  echo "$encodings" | while read -r e code _; do
    ratio "$e through a pipe, to cat f | cat" 1.3 "$k -fc $code < $work/corpus.$e | cat > /dev/null" \
      "cat $work/corpus.$e | cat > /dev/null"
  done
  echo "$encodings" | while read -r e code _; do
    rate=$("$mem" "$work/corpus.$e" "$code")
    verdict=$(python3 -c "print('ok' if $rate >= 4 else 'MISSED')")
    printf '  %-44s %9s GB/s %26s %s\n' "$e converted in memory" "$rate" "(goal >= 4)" "$verdict"
  done
}

iconv() {
  echo "against iconv, $size MB"
  echo "$encodings" | while read -r e code name; do
    ratio "$e to /dev/null, to iconv" 0.1 "$k -fc $code < $work/corpus.$e > /dev/null" \
      "command iconv -f $name -t ISO-2022-JP $work/corpus.$e > /dev/null"
  done
}

# Every input against real text, per byte.
inputs() {
  echo "inputs, $size MB, time per byte against the EUC-JP corpus"
  text="$k -fc 0 < $work/corpus.euc > /dev/null"
  while IFS='|' read -r label options file; do
    per_byte "$label" 3 "$k $options < $work/$file > /dev/null" "$work/$file" "$text" "$work/corpus.euc"
  done <<EOF
only ESC, EUC-JP|-fc 0|esc.bin
only ESC, Shift_JIS|-fc 1|esc.bin
only ESC, JIS|-fc 2|esc.bin
EUC-JP bytes 80..A0|-fc 0|euc80a0.txt
random bytes, EUC-JP|-fc 0|random.bin
random bytes, Shift_JIS|-fc 1|random.bin
random bytes, JIS|-fc 2|random.bin
Shift_JIS half-width katakana|-fc 1|kana.sjis
-fm 1 on the corpus|-fc 0 -fm 1|corpus.euc
hex lines|-fm 1|hex.txt
EOF
}

copies() {
  echo "copies, $size MB"
  ratio "-cp 2 to -cp 1, to /dev/null" 1.3 "$k -cp 2 < $work/corpus.euc > /dev/null" \
    "$k -cp 1 < $work/corpus.euc > /dev/null"
}

memory() {
  echo "memory, peak resident set"
  stream=$(peak_kb "for i in 1 2 3 4 5 6 7 8 9 10; do cat $work/corpus.euc; done | $k > /dev/null")
  file=$(peak_kb "$k < $work/corpus.euc > /dev/null")
  hold=$(peak_kb "$k -cp 2 < $work/corpus.euc > /dev/null")
  body=$("$k" -np 1 < "$work/corpus.euc" | wc -c)
  hex=$(peak_kb "$k -fm 1 < $work/hexline.txt > /dev/null")
  hex_size=$(bytes "$work/hexline.txt")
  python3 - "$stream" "$file" "$hold" "$body" "$hex" "$hex_size" "$size" <<'PY'
import sys
stream, file, hold, body, hex_kb, hex_size, size = (int(a) for a in sys.argv[1:])
ok = lambda good: "ok" if good else "MISSED"
print(f"  one copy, {10 * size} MB streamed through a pipe: {stream / 1024:.1f} MiB  (goal < 16 MiB) "
      f"{ok(stream < 16 * 1024)}")
print(f"  one copy, a file of {size} MB read beside the conversion: {file / 1024:.1f} MiB  (goal < 16 MiB) "
      f"{ok(file < 16 * 1024)}")
print(f"  two copies, body {body / 2**20:.1f} MiB held: {hold / 1024:.1f} MiB  "
      f"(goal <= body + 16 MiB) {ok(hold * 1024 <= body + 16 * 2**20)}")
print(f"  one hex line of {hex_size / 1e6:.0f} MB: {hex_kb / 1024:.1f} MiB, "
      f"{hex_kb * 1024 / hex_size:.2f} x its size  (goal <= 0.6 x) {ok(hex_kb * 1024 <= 0.6 * hex_size)}")
PY
}

scale() {
  echo "ten times the input (ratio of times, goal at most 11)"
  head -c $((size * 100000)) "$work/corpus.euc" | sed '$d' > "$work/small.euc"
  ratio "text" 11 "$k < $work/corpus.euc > /dev/null" "$k < $work/small.euc > /dev/null"
  ratio "short lines" 11 "$k < $work/short100.txt > /dev/null" "$k < $work/short10.txt > /dev/null"
  ratio "one long line" 11 "$k < $work/long100.txt > /dev/null" "$k < $work/long10.txt > /dev/null"
}

startup() {
  hyperfine -N --warmup 5 --runs 300 --export-json "$work/startup.json" \
    "$k -in /dev/null -out /dev/null" "cat /dev/null" >/dev/null 2>&1
  python3 - "$work/startup.json" <<'PY'
import json, sys
k, cat = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"empty job: {k * 1000:.2f} ms, cat /dev/null {cat * 1000:.2f} ms (medians), "
      f"{k / cat:.2f} x  (goal <= 1.5) {'ok' if k <= 1.5 * cat else 'MISSED'}")
PY
}

# The CUPS filter, as the scheduler runs it on a file without a PPD (the
# defaults: KanjiCode=Auto, user-defined kanji on, which the corpus never
# needs), its messages dropped: UTF-8 against kanaprint on the same text in
# EUC-JP and against iconv alone, EUC-JP told from the text against
# kanaprint told the code, and its peak memory streaming UTF-8.
cups() {
  command iconv -f EUC-JP -t UTF-8 "$work/corpus.euc" > "$work/corpus.utf8"
  t="$filter 1 user title 1 ''"
  echo "texttokanaprint, $size MB"
  ratio "UTF-8, to kanaprint -fc 0 on EUC-JP" 2 "$t $work/corpus.utf8 > /dev/null 2>&1" \
    "$k -fc 0 < $work/corpus.euc > /dev/null"
  ratio "UTF-8, to iconv -f UTF-8 -t EUC-JP" 0.2 "$t $work/corpus.utf8 > /dev/null 2>&1" \
    "command iconv -f UTF-8 -t EUC-JP $work/corpus.utf8 > /dev/null"
  ratio "EUC-JP, KanjiCode=Auto, to kanaprint -fc 0" 1.3 "$t $work/corpus.euc > /dev/null 2>&1" \
    "$k -fc 0 < $work/corpus.euc > /dev/null"
  ratio "EUC-JP, KanjiCode=EUC, to kanaprint -fc 0" 1.3 \
    "$filter 1 user title 1 KanjiCode=EUC $work/corpus.euc > /dev/null 2>&1" \
    "$k -fc 0 < $work/corpus.euc > /dev/null"
  one=$(peak_kb "$t $work/corpus.utf8 > /dev/null 2>&1")
  ten=$(peak_kb "for i in 1 2 3 4 5 6 7 8 9 10; do cat $work/corpus.utf8; done | $t > /dev/null 2>&1")
  python3 - "$one" "$ten" "$(bytes "$work/corpus.utf8")" <<'PY'
import sys
one, ten, size = (int(a) for a in sys.argv[1:])
for kb, mb in ((one, size / 1e6), (ten, 10 * size / 1e6)):
    print(f"  peak memory, {mb:.0f} MB of UTF-8: {kb / 1024:.1f} MiB  (goal < 16 MiB) "
          f"{'ok' if kb < 16 * 1024 else 'MISSED'}")
PY
}

for s in $sections; do "$s"; done
