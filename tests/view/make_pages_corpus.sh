#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Writes the seed inputs of fuzz_view_pages into corpus-pages/: each stream
# of corpus/ (made by make_corpus.sh) behind a byte of choices (see
# check_pictures in picture_properties.h), three ways: on 2 x 1.5 inches,
# one picture; on 3 x 2 inches with the frame, up to three; on 4 x 1 inches
# at 360 dpi, up to two.
#   sh tests/view/make_pages_corpus.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
pages=$here/corpus-pages
mkdir -p "$pages"
for stream in "$here"/corpus/*; do
  name=$(basename "$stream")
  { printf '\000'; cat "$stream"; } > "$pages/$name"
  { printf '\025'; cat "$stream"; } > "$pages/$name-framed"
  { printf '\053'; cat "$stream"; } > "$pages/$name-360dpi"
done
