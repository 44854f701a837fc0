#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The round trip of pictures: raster pages of a known pattern printed
# through the running kanaprint-app to its file devices, and the printer's
# bytes drawn back by kanaprint-view at the page's resolution, which must
# give the page's pixels: all of them where the paper and the head reach,
# none past that. 1-bit PWG raster at both resolutions and on both
# carriages; 8-bit grey (black and white only, which no dither changes)
# printed at its own resolution whatever the job's print-quality says, as
# PWG and Apple raster, with half the rows down (each printed twice), and
# on a paper narrower than the raster; and a 1-bit page narrower and
# shorter than the job's paper, made by Ghostscript.
. "$(dirname "$0")/lib.sh"
need ipptool cups-ipp-utils
need gs ghostscript
for var in KANAPRINT_VIEW RASTER_PAGES; do
  if [ -z "${!var:-}" ]; then
    echo "FAIL: $var is not set (kanaprint-view must be built: KANAPRINT_VIEW=ON)" >&2
    exit 1
  fi
done

start_app
add_printer narrow escp-kanji-80
add_printer wide escp-kanji-136

print_job_test "$work/print.test" "GROUP job-attributes-tag" 'ATTR keyword media $media' \
  'ATTR enum print-quality $quality' "STATUS successful-ok"

# round_trip NAME PRINTER FORMAT TYPE RASTER-MEDIA XDPI YDPI JOB-MEDIA QUALITY PAPER REACH
# QUALITY: 3 draft, 5 high. PAPER: the job's paper for kanaprint-view -ps.
# REACH: 1/360 inch of the paper the printer prints on (paper and head).
round_trip() {
  local name=$1 printer=$2 format=$3 type=$4 raster_media=$5 x_dpi=$6 y_dpi=$7 media=$8 quality=$9
  local paper=${10} reach=${11}
  local page=$work/$name.raster mime=image/pwg-raster
  [ "$format" = urf ] && mime=image/urf
  "$RASTER_PAGES" write "$page" "$format" "$type" "$raster_media" "$x_dpi" "$y_dpi" || { fail "$name: writing the page"; return; }
  print_page "$name" "$printer" "$mime" "$page" "$x_dpi" "$media" "$quality" "$paper" "$reach"
}

# print_page NAME PRINTER MIME PAGE DPI JOB-MEDIA QUALITY PAPER REACH: the
# page printed and drawn back at DPI, compared with its raster.
print_page() {
  local name=$1 printer=$2 mime=$3 page=$4 x_dpi=$5 media=$6 quality=$7 paper=$8 reach=$9
  if ! ipptool -T 30 -d job="$name" -d format="$mime" -d media="$media" -d quality="$quality" -f "$page" \
       "ipp://127.0.0.1:$port/ipp/print/$printer" "$work/print.test" >"$work/$name.ipptool" 2>&1; then
    fail "$name: the job was not taken"
    cat "$work/$name.ipptool" >&2
    return
  fi
  wait_file "$work/$printer/$name.prn" "$printer" || return
  rm -rf "$work/$name.view"
  if ! "$KANAPRINT_VIEW" --out "$work/$name.view" -ps "$paper" --dpi "$x_dpi" <"$work/$printer/$name.prn" \
       2>"$work/$name.view.err"; then
    fail "$name: kanaprint-view: $(cat "$work/$name.view.err")"
    return
  fi
  local pages
  pages=$(ls "$work/$name.view" | wc -l)
  [ "$pages" -eq 1 ] || fail "$name: $pages pages drawn, not 1"
  local result
  if result=$("$RASTER_PAGES" compare "$page" "$work/$name.view/page-001.png" "$x_dpi" "$reach" 2>&1); then
    echo "$name: $result" | tail -n 1
  else
    fail "$name: the pixels differ"
    echo "$result" >&2
  fi
}

# The narrow head covers 8 inches (2880/360), less than A4 (2976/360) and
# Letter; the wide one covers them.
a4=iso_a4_210x297mm letter=na_letter_8.5x11in
round_trip black-180-narrow-a4 narrow pwg black_1 $a4 180 180 $a4 3 A4 2880
round_trip black-360-narrow-a4 narrow pwg black_1 $a4 360 360 $a4 5 A4 2880
round_trip black-360-wide-a4 wide pwg black_1 $a4 360 360 $a4 5 A4 2976
round_trip black-180-wide-letter wide pwg black_1 $letter 180 180 $letter 3 LT 3060
round_trip grey-360-in-a-draft-job narrow pwg sgray_8 $a4 360 360 $a4 3 A4 2880
# CUPS's driverless queue sends Apple raster at 180 dpi for normal quality,
# where PAPPL's resolution for it is 360 dpi.
round_trip apple-grey-180-in-a-normal-job wide urf sgray_8 $a4 180 180 $a4 4 A4 2976
round_trip grey-180x90 wide pwg sgray_8 $a4 180 90 $a4 3 A4 2976
# A Letter page (8.5 inches wide) in an A4 job: cut at the A4 paper's edge.
round_trip letter-page-on-a4-paper wide pwg sgray_8 $letter 360 360 $a4 5 A4 2976

# A 1-bit A5 page as Ghostscript makes it for a client, a frame on its edges,
# in a job on A4 paper: printed as it is, nothing to its right or below it.
printf '%s\n' '<< /PageSize [420 595] >> setpagedevice 0 setgray 1 setlinewidth 1 1 418 593 rectstroke' \
  '/Times-Roman findfont 24 scalefont setfont 72 500 moveto (A5) show 300 40 60 60 rectfill showpage' >"$work/a5.ps"
if gs -q -dSAFER -dNOPAUSE -dBATCH -dNOPLATFONTS -sDEVICE=pwgraster -r180 -dcupsColorSpace=3 -dcupsBitsPerColor=1 \
     -sOutputFile="$work/a5.pwg" -f "$work/a5.ps" 2>"$work/a5.gs.log"; then
  print_page black-a5-page-on-a4-paper wide image/pwg-raster "$work/a5.pwg" 180 $a4 3 A4 2976
else
  fail "Ghostscript made no A5 page: $(cat "$work/a5.gs.log")"
fi
finish
