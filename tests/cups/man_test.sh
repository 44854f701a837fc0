#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The manual pages render without a warning under groff and mandoc, and
# kanaprint(1) and kanaprint-view(1) document every option of their usage
# texts (the viewer's in docs/kanaprint-view.md too).
. "$(dirname "$0")/lib.sh"
need groff groff-base
need mandoc mandoc

for page in "$KANAPRINT_SOURCE"/man/kanaprint.1 "$KANAPRINT_SOURCE"/man/texttokanaprint.1 \
    "$KANAPRINT_SOURCE"/man/kanaprint-view.1; do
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

# The viewer's usage lines read "  -ps, --papersize SIZE  text".
view=$KANAPRINT_BUILD/src/view/kanaprint-view
if [ -x "$view" ]; then
  usage=$("$view" --help)
  text=$(mandoc -T utf8 "$KANAPRINT_SOURCE/man/kanaprint-view.1" | sed "s/.\x08//g")
  doc=$(cat "$KANAPRINT_SOURCE/docs/kanaprint-view.md")
  options=$(sed -n 's/^  \(-[a-z]*, \)\{0,1\}\(--[a-z-]*\).*/\2/p' <<<"$usage")
  [ "$(wc -w <<<"$options")" -ge 9 ] || fail "kanaprint-view --help lists too few options: $options"
  for option in $options $(sed -n 's/^  \(-[a-z]*\), .*/\1/p' <<<"$usage"); do
    grep -q -e "^ *$option\b" -e ", $option\b" <<<"$text" || fail "kanaprint-view.1 does not document $option"
    grep -q -F -e "\`$option\`" -e "\`$option " <<<"$doc" || fail "docs/kanaprint-view.md does not document $option"
  done
fi
finish
