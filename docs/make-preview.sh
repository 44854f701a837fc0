#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Makes the README's picture: the first page of the sample job, as
# kanaprint-view draws it, with the margins dotted.
#
#   sh docs/make-preview.sh [OUTPUT.png]     (default docs/sample-page-1.png)
#
# KANAPRINT and KANAPRINT_VIEW name the programs; by default they are taken
# from the build folder.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/sample-page-1.png}
kanaprint=${KANAPRINT:-$root/build/src/kanaprint}
view=${KANAPRINT_VIEW:-$root/build/src/view/kanaprint-view}

pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
"$kanaprint" < "$root/examples/sample.euc-jp.txt" | "$view" --out "$pages" --frame
cp "$pages/page-001.png" "$out"
echo "wrote $out"
