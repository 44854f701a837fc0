#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# cupsfilter runs texttokanaprint from the PPD (-e) on the sample text in
# UTF-8, EUC-JP, Shift_JIS and JIS, with options and copies: every run gives
# exactly the bytes that kanaprint gives for the same settings on the EUC-JP
# sample. cupsfilter runs only a filter that is root-owned and not writable
# by others, in a directory of the same kind: the filter is copied into a
# private server directory first.
. "$(dirname "$0")/lib.sh"
need cupsfilter cups

make_serverbin "$work/serverbin"
printf 'ServerBin %s\n' "$work/serverbin" >"$work/cups-files.conf"

# check NAME COPIES "CUPS OPTIONS" "KANAPRINT OPTIONS"
check() {
  local name=$1 copies=$2 cups_options=$3 kanaprint_options=$4
  # shellcheck disable=SC2086 # the options are words
  "$KANAPRINT" $kanaprint_options <"$examples/sample.euc-jp.txt" >"$work/want" ||
    fail "$name: kanaprint $kanaprint_options exits with $?"
  local -a o=()
  for word in $cups_options; do o+=(-o "$word"); done
  for encoding in utf8:UTF-8 euc-jp:EUC-JP sjis:Shift_JIS jis:ISO-2022-JP; do
    local file=$examples/sample.${encoding%%:*}.txt
    if ! cupsfilter -c "$work/cups-files.conf" -e -p "$ppd" -m printer/kanaprint -n "$copies" \
        "${o[@]}" "$file" >"$work/got" 2>"$work/err"; then
      fail "$name, ${encoding%%:*}: cupsfilter exits with an error"
      grep -E "ERROR|WARNING|texttokanaprint" "$work/err" >&2
      continue
    fi
    same_bytes "$name, ${encoding%%:*}" "$work/want" "$work/got"
    grep -q "INFO: Printing ${encoding#*:} text" "$work/err" ||
      fail "$name, ${encoding%%:*}: not printed as ${encoding#*:}"
    if grep -E "^(ERROR|WARNING):" "$work/err" >&2; then fail "$name, ${encoding%%:*}: messages"; fi
  done
}

check "defaults" 1 "" "-ls 12.000001"
check "two copies on B5" 2 "PageSize=B5" "-ps B5 -cp 2 -ls 12.000001"
check "media, pitch, spacing, typeface, page length" 3 \
  "media=Letter cpi=12 lpi=8 KanjiFont=Gothic PageLength=True" \
  "-ps LT -fs 6 10 -ls 9 -fk 1 -sp 1 -cp 3"
check "15 cpi on A3 with margins" 2 "PageSize=A3 cpi=15 page-left=360 page-right=360" \
  "-ps A3 -fs 4.8 10 -ls 12.000001 -pm 5 14 127 127 -cp 2"
check "media by its PWG name" 1 "KanjiCode=Auto media=iso_a5_148x210mm" "-ps A5 -ls 12.000001"

# The encoding given by the job wins over the detection.
if cupsfilter -c "$work/cups-files.conf" -e -p "$ppd" -m printer/kanaprint -o KanjiCode=SJIS \
    "$examples/sample.sjis.txt" >"$work/got" 2>"$work/err"; then
  "$KANAPRINT" -ls 12.000001 <"$examples/sample.euc-jp.txt" >"$work/want"
  same_bytes "KanjiCode=SJIS" "$work/want" "$work/got"
else
  fail "KanjiCode=SJIS: cupsfilter exits with an error"
fi
finish
