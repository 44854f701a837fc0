#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# kanaprint-app against CUPS's own IPP conformance files, each step of which
# must pass: get-printer-attributes.test, ipp-1.1.test, ipp-2.0.test (their
# print steps with a PWG raster page), print-job.test with a Japanese text
# and with a PWG raster file, and ipp-everywhere.test with sample rasters
# made by Ghostscript at the printer's resolutions and raster types.
. "$(dirname "$0")/lib.sh"
need ipptool cups-ipp-utils
need gs ghostscript

tests=/usr/share/cups/ipptool
[ -f "$tests/ipp-everywhere.test" ] || { echo "FAIL: $tests has no test files: apt-get install cups-ipp-utils" >&2; exit 1; }

start_app
add_printer narrow escp-kanji-80
add_printer wide escp-kanji-136
# The Japanese text's job alone on a printer of its own: its one file.
add_printer text escp-kanji-80

# The test files name their documents relative to themselves, and ipptool
# reads each one even for a step it skips: copies of the test files beside
# the samples, and an empty file for each sample of a resolution or raster
# type the printer does not take (their steps are skipped; one that ran
# would fail on it). Left out of ipp-everywhere.test: its two checks of
# overrides-supported (document-number, pages), since PAPPL 1.3 applies no
# page overrides and the printer does not claim what it cannot do; and out
# of ipp-1.1.test (which the others include) the check of job-state-reasons
# in the answer to its step "Print-Job with job-hold-until": PAPPL 1.3.1
# sends none for a held job (its list of reasons stops short of
# job-hold-until-specified). The step and the Release-Job after it run.
samples=$work/samples
sh "$KANAPRINT_SOURCE/tests/app/make_samples.sh" "$samples" || fail "making the sample files"
awk '/NAME "Print-Job with job-hold-until"/ { held = 1 }
     held && /EXPECT job-state-reasons/ { held = 0; next }
     /^\}/ { held = 0 }
     { print }' "$tests/ipp-1.1.test" >"$samples/ipp-1.1.test"
for test in get-printer-attributes ipp-2.0 print-job; do
  cp "$tests/$test.test" "$samples/"
done
grep -v 'EXPECT overrides-supported' "$tests/ipp-everywhere.test" >"$samples/ipp-everywhere.test"
for name in $(sed -n 's/^[[:space:]]*FILE[[:space:]]\{1,\}\(pwg-raster-samples[^[:space:]]*\)/\1/p' "$samples/ipp-everywhere.test"); do
  [ -e "$samples/$name" ] && continue
  mkdir -p "$(dirname "$samples/$name")"
  : >"$samples/$name"
done
page=$samples/pwg-raster-samples-180dpi/black-1/onepage-a4-black-1-180dpi.pwg
text=$KANAPRINT_SOURCE/tests/app/japanese.utf-8.txt

# run_test LABEL PRINTER FILE.test [ipptool options]: every step passes.
run_test() {
  local label=$1 printer=$2 test=$3
  shift 3
  local log=${KANAPRINT_APP_LOGS:-$work}/ipptool-$label.log
  ipptool -T 60 -t "$@" "ipp://127.0.0.1:$port/ipp/print/$printer" "$test" >"$log" 2>&1
  local status=$?
  local passed failed skipped
  passed=$(grep -c '\[PASS\]' "$log")
  failed=$(grep -c '\[FAIL\]' "$log")
  skipped=$(grep -c '\[SKIP\]' "$log")
  echo "$label: $passed passed, $failed failed, $skipped skipped"
  server_alive || finish
  if grep -q 'cannot be read' "$log"; then
    fail "$label: a file of the test is missing, and the rest of the test did not run"
  fi
  if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
    fail "$label (ipptool status $status)"
    grep -B3 -A12 '\[FAIL\]' "$log" >&2
  fi
}

for printer in narrow wide; do
  run_test "get-printer-attributes-$printer" "$printer" "$samples/get-printer-attributes.test"
  run_test "ipp-1.1-$printer" "$printer" "$samples/ipp-1.1.test" -f "$page"
  run_test "ipp-2.0-$printer" "$printer" "$samples/ipp-2.0.test" -f "$page"
  run_test "print-job-raster-$printer" "$printer" "$samples/print-job.test" -f "$page"
  run_test "ipp-everywhere-$printer" "$printer" "$samples/ipp-everywhere.test" -f "$page"
done
run_test "print-job-text" text "$samples/print-job.test" -f "$text"

# The text as the CUPS filter prints it with the same (default) options.
if [ -n "${TEXTTOKANAPRINT:-}" ]; then
  for _ in $(seq 100); do
    got=$(ls -d "$work/text/"* 2>/dev/null | head -n 1)
    [ -n "$got" ] && break
    sleep 0.1
  done
  PPD= "$TEXTTOKANAPRINT" 1 user title 1 "" "$text" >"$work/filter.prn" 2>/dev/null
  if [ -z "$got" ] || ! wait_file "$got" text; then
    fail "the text job reached no device"
  elif ! cmp -s "$work/filter.prn" "$got"; then
    fail "the text job's bytes differ from texttokanaprint's"
  else
    echo "text round trip: $(stat -c %s "$got") bytes, the same as texttokanaprint's"
  fi
fi

# The printer's own ESC/P, submitted through the local socket, passes through
# byte for byte.
if [ -s "$work/filter.prn" ]; then
  app submit -d narrow -t raw-job "$work/filter.prn" >/dev/null || fail "submitting a raw job"
  wait_file "$work/narrow/raw-job.prn" narrow &&
    { cmp -s "$work/filter.prn" "$work/narrow/raw-job.prn" || fail "the raw job did not pass through unchanged"; }
fi

# Names with characters beyond JIS X 0208, submitted through the local
# socket: drawn from the font as user-defined kanji (FS 2) by default, as
# stand-ins and geta marks with user-defined-kanji=false, each job's bytes
# the CUPS filter's with the same choice.
if [ -n "${TEXTTOKANAPRINT:-}" ]; then
  printf '\xe9\xab\x99\xe6\xa9\x8b\n\xe5\xb1\xb1\xef\xa8\x91\n\xe2\x91\xa0\n' >"$work/names.txt"  # 髙橋 山﨑 ①
  for gaiji in true false; do
    title=names-$gaiji
    option=True
    [ "$gaiji" = false ] && option=False
    app submit -d narrow -t "$title" -o "user-defined-kanji=$gaiji" "$work/names.txt" >/dev/null || fail "submitting $title"
    wait_file "$work/narrow/$title.prn" narrow || continue
    PPD= "$TEXTTOKANAPRINT" 1 user title 1 "Gaiji=$option" "$work/names.txt" >"$work/$title.want" 2>/dev/null
    cmp -s "$work/$title.want" "$work/narrow/$title.prn" || fail "$title: the job's bytes differ from texttokanaprint's"
    definitions=$(grep -c -a -o $'\x1c\x32\x77' "$work/narrow/$title.prn")
    want=3
    [ "$gaiji" = false ] && want=0
    [ "$definitions" = "$want" ] || fail "$title: $definitions user-defined kanji defined, not $want"
  done
fi

# Text jobs with the options of the printer and of the job, submitted
# through the local socket: each job's bytes are the CUPS filter's with the
# same options. OPTIONS are the job's, FILTER the filter's (its PPD's
# choices and the copies of its command line).
if [ -n "${TEXTTOKANAPRINT:-}" ]; then
  examples=$KANAPRINT_SOURCE/examples
  for line in $(seq 150); do printf '%03d \xe8\xa1\x8c\xe7\x9b\xae\n' "$line"; done >"$work/long.txt"  # 行目
  # text_options NAME FILE "OPTIONS" COPIES "FILTER OPTIONS"
  text_options() {
    local name=$1 file=$2 options=$3 copies=$4 filter=$5 option
    local args=()
    for option in $options; do args+=(-o "$option"); done
    app submit -d narrow -t "$name" "${args[@]}" "$file" >/dev/null || { fail "submitting $name"; return; }
    wait_file "$work/narrow/$name.prn" narrow || return
    PPD= "$TEXTTOKANAPRINT" 1 user title "$copies" "$filter" "$file" >"$work/$name.want" 2>/dev/null
    cmp -s "$work/$name.want" "$work/narrow/$name.prn" || fail "$name: the job's bytes differ from texttokanaprint's"
  }
  text_options b5-two-copies "$examples/sample.utf8.txt" "media=jis_b5_182x257mm copies=2" 2 "PageSize=B5"
  text_options letter-12cpi-8lpi-gothic "$examples/sample.utf8.txt" \
    "media=na_letter_8.5x11in characters-per-inch=12 lines-per-inch=8 kanji-typeface=gothic" 1 \
    "media=Letter cpi=12 lpi=8 KanjiFont=Gothic"
  text_options page-length-pages-2-3 "$work/long.txt" "set-page-length=true page-ranges=2-3" 1 \
    "PageLength=True page-ranges=2-3"
  text_options shift_jis-named "$examples/sample.sjis.txt" "kanji-code=shift_jis" 1 "KanjiCode=SJIS"
  text_options jis-detected-a5-15cpi "$examples/sample.jis.txt" "media=iso_a5_148x210mm characters-per-inch=15" 1 \
    "PageSize=A5 cpi=15"
fi

# A raster job's page-ranges: pages 2 and 3 of three, drawn back by
# kanaprint-view.
if [ -n "${KANAPRINT_VIEW:-}" ]; then
  print_job_test "$work/ranges.test" "GROUP job-attributes-tag" "ATTR rangeOfInteger page-ranges 2-3" \
    "STATUS successful-ok"
  document=$samples/pwg-raster-samples-180dpi/black-1/document-a4-black-1-180dpi.pwg
  if ipptool -T 60 -d job=raster-pages-2-3 -d format=image/pwg-raster -f "$document" \
       "ipp://127.0.0.1:$port/ipp/print/narrow" "$work/ranges.test" >"$work/ranges.log" 2>&1; then
    if wait_file "$work/narrow/raster-pages-2-3.prn" narrow; then
      "$KANAPRINT_VIEW" --out "$work/ranges.view" <"$work/narrow/raster-pages-2-3.prn" 2>/dev/null
      pages=$(ls "$work/ranges.view" 2>/dev/null | wc -l)
      [ "$pages" -eq 2 ] || fail "page-ranges 2-3 of a raster job: $pages pages printed, not 2"
    fi
  else
    fail "the raster job with page-ranges was not taken: $(tail -n 5 "$work/ranges.log")"
  fi
fi

# The print steps' jobs reached the device: one file per job title.
[ -n "$(ls "$work/narrow")" ] || fail "no job reached the narrow printer's device"
finish
