#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Makes the files CUPS's IPP test files print, with Ghostscript: the PWG
# raster samples of ipp-everywhere.test at the resolutions and raster types
# kanaprint-app takes (its pwgraster device), OUT/pwg-raster-samples-RESdpi/
# TYPE/NAME-TYPE-RESdpi.pwg for a 4x6 inch photo in colour and in grey, a
# three-page and a one-page document, each on A4 and Letter; and the
# documents of ipp-1.1.test: color.jpg, gray.jpg, document-a4.pdf/.ps and
# document-letter.pdf/.ps.
set -eu
out=$1
ps=$(mktemp -d)
trap 'rm -rf "$ps"' EXIT

# A page of lines of text and a grey ramp, numbered.
cat >"$ps/page.ps" <<'PS'
/page { % n width height
  /h exch def /w exch def /n exch def
  << /PageSize [w h] >> setpagedevice
  /Times-Roman findfont 14 scalefont setfont
  0 1 30 { /i exch def 54 h 72 sub i 18 mul sub moveto (Page ) show n 3 string cvs show
           (: the quick brown fox jumps over the lazy dog.) show } for
  0 1 9 { /i exch def i 10 div setgray 54 i 40 mul add 72 40 40 rectfill } for
  0 setgray 2 setlinewidth 36 36 w 72 sub h 72 sub rectstroke
  showpage
} def
PS
cat >"$ps/photo.ps" <<'PS'
<< /PageSize [288 432] >> setpagedevice
0 1 287 { /x exch def x 288 div 0.3 1 x 288 div sub setrgbcolor x 0 1 432 rectfill } for
1 0.8 0 setrgbcolor 144 216 90 0 360 arc fill
0 0 0.6 setrgbcolor 60 60 moveto 228 372 lineto 8 setlinewidth stroke
showpage
PS
printf '(%s/page.ps) run 1 595 842 page 2 595 842 page 3 595 842 page\n' "$ps" >"$ps/document-a4.ps"
printf '(%s/page.ps) run 1 612 792 page 2 612 792 page 3 612 792 page\n' "$ps" >"$ps/document-letter.ps"
printf '(%s/page.ps) run 1 595 842 page\n' "$ps" >"$ps/onepage-a4.ps"
printf '(%s/page.ps) run 1 612 792 page\n' "$ps" >"$ps/onepage-letter.ps"
cp "$ps/photo.ps" "$ps/color.jpg-4x6.ps"
{ echo '/setrgbcolor { 0.3 mul exch 0.59 mul add exch 0.11 mul add setgray } bind def'; cat "$ps/photo.ps"; } \
  >"$ps/gray.jpg-4x6.ps"

# gs_make DEVICE OUT IN [options]
gs_make() {
  device=$1 output=$2 input=$3
  shift 3
  gs -q -dSAFER -dNOPAUSE -dBATCH -dNOPLATFONTS -sDEVICE="$device" "$@" -sOutputFile="$output" -f "$input" \
    2>"$ps/gs.log" || { cat "$ps/gs.log" >&2; exit 1; }
}

mkdir -p "$out"
for paper in a4 letter; do
  gs_make pdfwrite "$out/document-$paper.pdf" "$ps/document-$paper.ps"
  gs_make ps2write "$out/document-$paper.ps" "$ps/document-$paper.ps"
done
gs_make jpeg "$out/color.jpg" "$ps/color.jpg-4x6.ps" -r100
gs_make jpeggray "$out/gray.jpg" "$ps/gray.jpg-4x6.ps" -r100

for res in 180 360; do
  for type in black-1 sgray-8; do
    case $type in
      black-1) space=3 bits=1 ;;   # CUPS_CSPACE_K
      sgray-8) space=18 bits=8 ;;  # CUPS_CSPACE_SW
    esac
    dir=$out/pwg-raster-samples-${res}dpi/$type
    mkdir -p "$dir"
    for name in color.jpg-4x6 gray.jpg-4x6 document-a4 document-letter onepage-a4 onepage-letter; do
      gs_make pwgraster "$dir/$name-$type-${res}dpi.pwg" "$ps/$name.ps" -r"$res" \
        -dcupsColorSpace=$space -dcupsBitsPerColor=$bits
    done
  done
done
