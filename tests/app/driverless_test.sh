#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The application behind a driverless CUPS queue: a private cupsd with the
# system's filters and backends, a queue made by `lpadmin -m everywhere`
# from the running application's attributes, and jobs sent with lp. A
# Japanese UTF-8 text sent as it is (-o raw) reaches the device as kanji-mode
# text, texttokanaprint's bytes; a PDF, which CUPS makes PWG raster, and the
# same text left to CUPS (a PDF of it, made raster) reach it as bit images.
# kanaprint-view draws the pages of each.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/../support/cupsd.sh"
need lpadmin cups-client
need lp cups-client
need gs ghostscript
need_vars KANAPRINT_VIEW TEXTTOKANAPRINT
for program in /usr/lib/cups/backend/ipp /usr/lib/cups/filter/pdftopdf /usr/lib/cups/filter/gstoraster; do
  [ -x "$program" ] || { echo "FAIL: $program is missing: apt-get install cups cups-filters" >&2; exit 1; }
done

start_app
add_printer narrow escp-kanji-80
start_cupsd
if ! lpadmin -p kanji -E -v "ipp://127.0.0.1:$port/ipp/print/narrow" -m everywhere 2>"$cups/log/lpadmin"; then
  fail "lpadmin -m everywhere: $(cat "$cups/log/lpadmin")"
  show_cupsd_log
  finish
fi

text=$KANAPRINT_SOURCE/tests/app/japanese.utf-8.txt
# Two A4 pages: a box and a line of text on each.
cat >"$work/document.ps" <<'PS'
/Times-Roman findfont 24 scalefont setfont
1 1 2 { /n exch def << /PageSize [595 842] >> setpagedevice
  72 600 200 150 rectfill 72 500 moveto (Page ) show n 1 string cvs show showpage } for
PS
gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$work/document.pdf" "$work/document.ps" ||
  fail "making the PDF"

# driverless NAME FILE PAGES [LP OPTION...]: the job printed through the
# queue reaches the application's device as $work/narrow/NAME.prn, and
# kanaprint-view draws PAGES pages of it.
driverless() {
  local name=$1 file=$2 pages=$3
  shift 3
  lp_job "$name" kanji "$file" -t "$name" "$@" || return 1
  wait_file "$work/narrow/$name.prn" narrow || return 1
  "$KANAPRINT_VIEW" --out "$work/$name.view" <"$work/narrow/$name.prn" 2>"$work/$name.view.err" ||
    fail "$name: kanaprint-view: $(cat "$work/$name.view.err")"
  local drawn
  drawn=$(ls "$work/$name.view" 2>/dev/null | wc -l)
  [ "$drawn" -eq "$pages" ] || fail "$name: kanaprint-view draws $drawn pages, not $pages"
}

# bands FILE: the number of bit-image bands (ESC * 39 or ESC * 40) in the trace.
bands() { "$KANAPRINT_VIEW" --trace <"$1" | grep -c 'ESC \* \(39\|40\) '; }

if driverless text "$text" 1 -o raw; then
  PPD= "$TEXTTOKANAPRINT" 1 user title 1 "" "$text" >"$work/text.want" 2>/dev/null
  cmp -s "$work/text.want" "$work/narrow/text.prn" || fail "text: the bytes differ from texttokanaprint's"
  grep -a -q $'\x1c\x26' "$work/narrow/text.prn" || fail "text: no kanji mode (FS &)"
fi
if driverless pdf "$work/document.pdf" 2; then
  [ "$(bands "$work/narrow/pdf.prn")" -gt 0 ] || fail "pdf: no bit images"
  ! grep -a -q $'\x1c\x26' "$work/narrow/pdf.prn" || fail "pdf: kanji mode in a picture job"
fi
if driverless text-as-picture "$text" 1; then
  [ "$(bands "$work/narrow/text-as-picture.prn")" -gt 0 ] || fail "text-as-picture: no bit images"
fi
server_alive
echo "through the driverless queue: text $(stat -c %s "$work/narrow/text.prn" 2>/dev/null) bytes," \
  "PDF $(bands "$work/narrow/pdf.prn" 2>/dev/null) bands"
finish
