#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# A whole trip through a print system: a private cupsd (its own
# configuration, spool, state and log directories, listening only on a local
# socket, FileDevice Yes), a queue added with lpadmin on a file device with
# the PPD, jobs sent with lp, and the file device's bytes checked against
# kanaprint's; the pages of page_log against those kanaprint-view draws, page
# ranges, an empty document and the line spacing. The scheduler is stopped by its process id; every wait is
# bounded.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/../support/cupsd.sh"
need lpadmin cups-client
need lp cups-client

mkdir -p "$work/out"
make_serverbin "$work/serverbin"
# The scheduler starts filters through its helper.
if [ ! -x /usr/lib/cups/daemon/cups-exec ]; then
  echo "FAIL: /usr/lib/cups/daemon/cups-exec is missing: apt-get install cups-daemon" >&2
  exit 1
fi
install -m 0755 /usr/lib/cups/daemon/cups-exec "$work/serverbin/daemon/cups-exec"
chmod 0777 "$work/out"
start_cupsd "ServerBin $work/serverbin" "FileDevice Yes"

device=$work/out/job.prn
if ! lpadmin -p kanji -E -v "file://$device" -P "$ppd" 2>"$cups/log/lpadmin"; then
  fail "lpadmin: $(cat "$cups/log/lpadmin")"
  show_cupsd_log
  finish
fi

# print_job NAME FILE "LP OPTIONS" [empty]: prints FILE with lp and waits (at
# most 30 s) for the job to complete and the file device to hold its bytes
# (with "empty", the device may hold none).
print_job() {
  local name=$1 file=$2 lp_options=$3 empty=${4:-}
  rm -f "$device"
  # shellcheck disable=SC2086 # the options are words
  lp_job "$name" kanji "$file" $lp_options || return 1
  if [ ! -f "$device" ] && [ "$empty" != empty ]; then
    fail "$name: the file device holds nothing"
    show_cupsd_log
    return 1
  fi
}

# job NAME FILE "LP OPTIONS" "KANAPRINT OPTIONS": the job's bytes are
# kanaprint's for the EUC-JP sample.
job() {
  print_job "$1" "$2" "$3" || return
  # shellcheck disable=SC2086
  "$KANAPRINT" $4 <"$examples/sample.euc-jp.txt" >"$work/want"
  same_bytes "$1" "$work/want" "$device" || show_cupsd_log
}

job "Shift_JIS, two copies on B5" "$examples/sample.sjis.txt" "-n 2 -o PageSize=B5" "-ps B5 -cp 2 -ls 12.000001"
job "UTF-8, Letter at 12 cpi and 8 lpi in Gothic" "$examples/sample.utf8.txt" \
  "-o media=Letter -o cpi=12 -o lpi=8 -o KanjiFont=Gothic" "-ps LT -fs 6 10 -ls 9 -fk 1"
job "JIS, three copies with the page length" "$examples/sample.jis.txt" "-n 3 -o PageLength=True" "-sp 1 -cp 3 -ls 12.000001"

# Names with characters beyond JIS X 0208: the filter, run by the
# scheduler, finds the font and defines each once (FS 2 77 21, 77 22).
printf '\xe9\xab\x99\xe6\xa9\x8b\n\xe5\xb1\xb1\xef\xa8\x91\n\xe9\xab\x99\n' >"$work/names.txt"  # 髙橋 山﨑 髙
if print_job "user-defined kanji" "$work/names.txt" ""; then
  definitions=$(grep -c -a -o $'\x1c\x32\x77' "$device")
  [ "$definitions" = 2 ] || { fail "user-defined kanji: $definitions definitions, not 2"; show_cupsd_log; }
  grep -q "downloaded as user-defined kanji" "$cups/log/error_log" || fail "user-defined kanji: no count in the log"
fi

# Pages. page_log holds a line for each PAGE: line and, when the job ends,
# its total; the total equals the pages kanaprint-view draws from the file
# device's bytes (copies included).
view=$KANAPRINT_BUILD/src/view/kanaprint-view
[ -x "$view" ] || { fail "kanaprint-view is not built"; finish; }
# pages_of PAPER: the pages kanaprint-view draws from the file device's bytes.
pages_of() {
  rm -rf "$work/pages"
  "$view" --out "$work/pages" -r 10 -ps "$1" "$device" >/dev/null 2>&1 || { echo "?"; return; }
  find "$work/pages" -name 'page-*.png' | wc -l
}
# logged_total: the total page_log gives the last job; empty when it has none.
logged_total() {
  local total=
  for _ in $(seq 50); do
    total=$(awk -v id="$job_id" '$3 == id && $6 == "total" { print $7 }' "$cups/log/page_log" 2>/dev/null)
    [ -n "$total" ] && break
    sleep 0.1
  done
  echo "$total"
}
# first_lines: the first text printed on each page of the file device's
# bytes, from kanaprint-view's trace.
first_lines() {
  "$view" --trace "$device" | awk '
    BEGIN { top = 1 }
    / FF  form feed/ { top = 1 }
    /  text "/ && top { sub(/.*  text "/, ""); sub(/"$/, ""); print; top = 0 }'
}
for page in 1 2 3 4 5; do
  printf 'page %s\n' "$page"
  seq 3 | sed "s/^/$page./"
  [ "$page" = 5 ] || printf '\f'
done >"$work/five.txt"
seq 1 300 >"$work/long.txt"                       # pages ended by the page length
printf 'one\ftwo\f\ffour\f' >"$work/feeds.txt"    # a blank page; the last form feed ends page 4
# Lines that wrap at the right margin: kanji, tabs, half-width katakana.
for i in $(seq 60); do
  printf '%s\t\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e' "$i"
  for _ in $(seq $((i % 7 * 9))); do printf '\xe6\x96\x87\xef\xbd\xb1'; done
  echo
done >"$work/wrap.txt"
while IFS='|' read -r name file lp_options paper; do
  print_job "$name" "$work/$file" "$lp_options" || continue
  drawn=$(pages_of "$paper")
  total=$(logged_total)
  if [ "$drawn" = 0 ] || [ "$total" != "$drawn" ]; then
    fail "$name: page_log total '$total', kanaprint-view draws $drawn pages"
    show_cupsd_log
  fi
done <<LIST
five pages|five.txt||A4
300 lines on A4|long.txt||A4
300 lines on B5, two copies, 8 lpi|long.txt|-n 2 -o PageSize=B5 -o lpi=8|B5
300 lines at 12 cpi with the page length|long.txt|-o cpi=12 -o PageLength=True|A4
form feeds|feeds.txt||A4
wrapped lines on A5|wrap.txt|-o media=A5|A5
LIST

# page-ranges: exactly pages 2 and 3, each from the top of form.
if print_job "lp -P 2-3" "$work/five.txt" "-P 2-3"; then
  got=$(first_lines | tr '\n' ' ')
  [ "$got" = "page 2 page 3 " ] || fail "lp -P 2-3: the pages begin with '$got', not pages 2 and 3"
  drawn=$(pages_of A4)
  [ "$drawn" = 2 ] || fail "lp -P 2-3: $drawn pages drawn"
  total=$(logged_total)
  [ "$total" = 2 ] || fail "lp -P 2-3: page_log total '$total'"
fi

# An empty document prints nothing: no bytes, no page. The scheduler
# refuses an empty file itself; a byte order mark and line ends are no text
# either.
: >"$work/empty.txt"
if request=$(lp -d kanji "$work/empty.txt" 2>&1); then fail "an empty file: lp took it: $request"; fi
printf '\xef\xbb\xbf\n\n' >"$work/blank.txt"
if print_job "a document of no text" "$work/blank.txt" "" empty; then
  [ ! -s "$device" ] || fail "a document of no text: $(stat -c %s "$device") bytes printed"
  total=$(logged_total)
  [ -z "$total" ] || [ "$total" = 0 ] || fail "a document of no text: page_log total '$total'"
fi

# Options the printer cannot honour: the bytes as without them, and one
# warning naming each; none for the jobs before, which asked for nothing of
# the kind (the scheduler adds number-up=1 to every job).
if grep -a -q "cannot honour" "$cups/log/error_log"; then
  fail "warnings for options no job asked for: $(grep -a "cannot honour" "$cups/log/error_log")"
fi
job "options the printer cannot honour" "$examples/sample.utf8.txt" \
  "-o landscape -o number-up=2 -o prettyprint -o columns=2" "-ls 12.000001"
for option in landscape=true number-up=2 prettyprint=true columns=2; do
  n=$(grep -a -c "^W .*\[Job $job_id\] The printer cannot honour $option; it is ignored" "$cups/log/error_log")
  [ "$n" = 1 ] || fail "options the printer cannot honour: $n warnings for $option"
done

# lpi=6 is exactly 60/360 inch: ESC + 3C.
if print_job "lp -o lpi=6" "$examples/sample.utf8.txt" "-o lpi=6"; then
  head -c 64 "$device" | grep -q -a -F $'\x1b+<' || fail "lp -o lpi=6: no ESC + 3C in the set-up"
fi
finish
