#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The manual pages render without a warning under groff and mandoc, and
# kanaprint(1) documents every option of the usage text.
. "$(dirname "$0")/lib.sh"
need groff groff-base
need mandoc mandoc

for page in "$KANAPRINT_SOURCE"/man/kanaprint.1 "$KANAPRINT_SOURCE"/man/texttokanaprint.1; do
  name=$(basename "$page")
  if ! out=$(groff -man -ww -z "$page" 2>&1) || [ -n "$out" ]; then
    fail "groff -man -ww -z $name:"
    echo "$out" >&2
  fi
  if ! out=$(mandoc -T lint "$page" 2>&1) || [ -n "$out" ]; then
    fail "mandoc -T lint $name:"
    echo "$out" >&2
  fi
  # Rendered text: something under each section that every page has.
  text=$(mandoc -T utf8 "$page" | sed "s/.\x08//g")
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^$section" <<<"$text" || fail "$name has no $section section"
  done
done

# Every short option the usage text lists ("  -ps paper_symbol : ...") is
# documented, as are the long names.
usage=$("$KANAPRINT" -h 2>&1 >/dev/null)
text=$(mandoc -T utf8 "$KANAPRINT_SOURCE/man/kanaprint.1" | sed "s/.\x08//g")
for option in $(sed -n 's/^  \(-[a-z]*\) .*/\1/p' <<<"$usage") -input -output -dpi -papersize -paperori \
    -paperunit -margin -fontkanji -fontalpaha -charset -formori -fontsize -linespace -kanjicode -copies \
    -fmode -special -newpage; do
  grep -q -e "^ *$option[ ,]" -e ", $option\b" <<<"$text" || fail "kanaprint.1 does not document $option"
done
grep -q "iconv -f UTF-8 -t EUC-JP" <<<"$text" || fail "kanaprint.1 has no iconv example"
finish
