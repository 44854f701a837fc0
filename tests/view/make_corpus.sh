#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Writes the seed inputs of the kanaprint-view fuzz target into corpus/:
# the sample job as kanaprint prints it, and streams built around the
# commands whose length depends on their bytes.
#
#   KANAPRINT=build/src/kanaprint sh tests/view/make_corpus.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
kanaprint=${KANAPRINT:-$root/build/src/kanaprint}
corpus=$here/corpus
mkdir -p "$corpus"

"$kanaprint" < "$root/examples/sample.euc-jp.txt" > "$corpus/sample-job"
"$kanaprint" -fc 2 -sp 1 -ps B5 -fs 5 10 < "$root/examples/sample.jis.txt" > "$corpus/sample-job-b5-15cpi"
# ESC C n, ESC C 00 n, out of range, cut off.
printf '\033C\107\033C\000\026\033C\000\027\033C\200\033C' > "$corpus/page-length"
# Tab lists ended by 00, by a stop not above the last, and cut off.
printf '\033D\010\020\000\033B\010\005A\011\013\033D\010\020' > "$corpus/tab-stops"
# ESC * with 1, 3 and 6 bytes a column, ESC K, ESC ^, cut off.
printf '\033*\000\002\000\012\033\033*\047\001\000\001\002\003\033K\001\000\014\033^\000\001\000\001\002\033*\107\377\377' > "$corpus/bit-images"
# ESC . raw and run-length coded.
printf '\033.\000\012\012\001\020\000\377\377\033.\001\012\012\002\020\000\375\000\001\001\002A' > "$corpus/raster"
# ESC & user characters, FS 2 user kanji cut off, ESC ( extended.
printf '\033&\000AB\000\001\000\001\002\003\000\002\000\001\002\003\004\005\006\033(C\002\000\020\016\0342\060\041' > "$corpus/user-characters"
# FS 2: a user kanji defined, printed in kanji mode and outside it,
# redefined, one outside the user area, all cleared by ESC @, one cut off.
{
  printf '\0342w!'; head -c 72 /dev/zero | tr '\000' '\125'
  printf '\034&w!w"0!\034.w!\0342w!'; head -c 72 /dev/zero | tr '\000' '\252'
  printf '\0342x!'; head -c 72 /dev/zero
  printf '\033@\034&w!\0342w!\001'
} > "$corpus/user-kanji"
# Kanji mode: pairs, a pair without a character, one cut by LF, katakana, the yen sign.
printf '\034&\060\041\055\041\060\012\261\134\034.\134\033R\000\134\034&\060' > "$corpus/kanji"
# Wraps, tabs past the margin, positions, form and vertical feeds.
printf '\033l\005\033Q\012ABCDEFGHIJKLMNOP\011\011\033$\377\000X\033\\\001\200Y\033J\377\013\014\033j\377\033N\002\033O\033@' > "$corpus/movements"
# Bands as kanaprint-app prints them: 180 dpi, a feed, the two passes of
# 360 dpi a 1/360 inch apart, hex density with adjacent dots, the settings
# put back.
printf '\033*\047\002\000\200\000\001\100\000\000\r\033J\030\033U\001\033*\050\003\000\200\000\000\200\000\000\000\000\001\r\033+\001\n\033*\050\001\000\100\000\000\r\0332\033U\000\014' > "$corpus/app-bands"
