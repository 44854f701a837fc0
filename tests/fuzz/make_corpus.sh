#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes the seed corpus of the fuzz targets into corpus/, beside this
# script. Body inputs start with four bytes: the kanji code's index (0 EUC-JP,
# 1 Shift_JIS, 2 JIS, 3..5 invalid codes), the filter mode, the seed of the
# cuts and the repeat byte (FE, FF: the input repeated to 70 KiB, 140 KiB).
# Job inputs start with the length of their command
# line, whose words are split on NUL.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../../examples
corpus=$here/corpus
rm -rf "$corpus"
mkdir -p "$corpus/body" "$corpus/command_line" "$corpus/job"

body() {  # name, header bytes as \x escapes, text as printf escapes
  printf "$2$3" > "$corpus/body/$1"
}
body_file() {  # name, header, file
  { printf "$2"; cat "$3"; } > "$corpus/body/$1"
}

for mode in 0 1 2; do
  body_file sample-euc-jp-$mode "\\x00\\x0$mode\\x01\\x00" "$examples/sample.euc-jp.txt"
  body_file sample-sjis-$mode "\\x01\\x0$mode\\x02\\x00" "$examples/sample.sjis.txt"
  body_file sample-jis-$mode "\\x02\\x0$mode\\x03\\x00" "$examples/sample.jis.txt"
done
body_file sample-euc-jp-repeated '\x00\x00\x07\xff' "$examples/sample.euc-jp.txt"
body_file sample-sjis-invalid-code '\x03\x00\x04\x00' "$examples/sample.sjis.txt"

# Hex and raw lines, and what only looks like them.
body hex-lines '\x00\x01\x05\x00' '.h1B40\n.H1b4\n.h1B40\r\n.hZZ\n.x\n.\n.h\n'
body raw-lines '\x00\x01\x06\x00' '\\\x1b@\n\\\n\\'
body hex-raw-as-text '\x00\x00\x07\x00' '.h1B40\n\\\x1b@\n'
body last-hex-odd '\x01\x01\x08\x00' 'A\n.h1B4'
body last-dot '\x00\x01\x09\x00' 'A\n.'
# Torn characters and cut sequences at a line's end and at the input's end.
body euc-torn '\x00\x00\x0a\x00' '\xb0\nA\x8f\n\x8f\xa2\n\x8e\n\x8e\xb1A\n\xb0\xa1\x8e\xb1\n\xb0'
body sjis-torn '\x01\x00\x0b\x00' '\x88\n\x88\x9f\n\x83\x41\n\xb1\n\xef\xfc\n\x88'
body euc-ss3 '\x00\x00\x0c\x00' '\x8f\xa2\xafA\n\x1b$\x8f\n'
body kanji-at-end '\x00\x00\x0d\x00' '\xb0\xa1'
# Escape sequences, whole and cut off.
body jis-escapes '\x02\x00\x0e\x00' '\x1b$B0!\x1b(B\n\x1b$(Q0!\x1b(B\n\x1b&@\x1b$B0!\x1b(J\nA\x1b$(\nB\n\x1b&@\x1b$@0!\n\x1b[1m\n'
body jis-katakana '\x02\x00\x0f\x00' '\x1b(I1\x1b(B\n\x1b(I1\n\x1b(I1\x1b$B0!\n'
body jis-cut-escape '\x02\x00\x10\x00' 'A\x1b$'
body escapes-in-euc '\x00\x00\x11\x00' '\x1b$B\x1b(I\x1b\x1b\x1b$\n\x1b'
# Ordinary bytes that are not line ends.
body odd-bytes '\x00\x00\x12\x00' 'A\x0cB\nA\xff\x00B\r\n\x1c&\x1c.\n'
body long-line-repeated '\x00\x00\x13\xfe' '\xb0\xa1A'

cmd() {  # name, words as printf escapes, NUL between them
  printf "$2" > "$corpus/command_line/$1"
}
cmd none ''
cmd defaults 'kanaprint'
cmd typical 'kanaprint\0-fc\0001\0-ps\0B5\0-cp\0002'
cmd font-size 'kanaprint\0-fs\0006\00010'
cmd line-space 'kanaprint\0-ls\0-12\0-sp\0001'
cmd paper-text 'kanaprint\0-ps\0008.5x11\0-sp\0001\0-pm\0005.9\00014\000300\0005'
cmd tall-paper 'kanaprint\0-ps\000210x297\0-sp\0001\0-ls\000100'
cmd tiny-line-space 'kanaprint\0-ls\0000.1\0-sp\0001'
cmd huge-values 'kanaprint\0-ls\0001e9\0-fs\0000\0001e300\0-ps\0001e300x1e300\0-sp\0001\0-fo\0001e30'
cmd fonts 'kanaprint\0-fk\0009\0-fa\00012\0-cs\000300'
cmd letter 'kanaprint\0-ps\0LT\0-ls\00011\0-sp\0001\0-pm\0005\00014\0005\000127'
cmd help 'kanaprint\0-dpi\000300\0-h'
cmd cut-short 'kanaprint\0--dpi\000300\0-\0-pm\0001\0002'
cmd nan 'kanaprint\0-fs\0nan\0nan\0-ls\0-inf\0-sp\0001\0-pm\0nan\0inf\0-inf\0nan'

job() {  # name, command line as printf escapes, input as printf escapes
  local words
  words=$(printf "$2" | wc -c)
  { printf "\\x$(printf %02x "$words")"; printf "$2"; printf "$3"; } > "$corpus/job/$1"
}
job_file() {  # name, command line, file
  job "$1" "$2" ''
  cat "$3" >> "$corpus/job/$1"
}
job_file sample-euc-jp 'kanaprint' "$examples/sample.euc-jp.txt"
job_file sample-sjis-two-copies 'kanaprint\0-fc\0001\0-cp\0002' "$examples/sample.sjis.txt"
job_file sample-jis-no-form-feed 'kanaprint\0-fc\0002\0-cp\0003\0-np\0001' "$examples/sample.jis.txt"
job hex-lines 'kanaprint\0-fm\0001' '.h1B40\n\\\x1b@\nA'
job no-argv0 '' 'A\n'
job no-copies 'kanaprint\0-cp\0000' '\xb0\xa1\n'
job help 'kanaprint\0-h' 'A\n'
job paths-left-out 'kanaprint\0-in\0missing\0-out\0nowhere' 'A\n'
job empty-copies-many 'kanaprint\0-cp\0002000000000\0-np\0001' ''
