#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package as the README does and runs lintian on it: an
# error or a warning fails the run; informational tags are listed. The
# compressed manual pages in the package must read cleanly under mandoc.
#   KANAPRINT_PACKAGE_BUILD  build folder (default build-package)
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
build=${KANAPRINT_PACKAGE_BUILD:-build-package}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKANAPRINT_TESTS=OFF
rm -f "$build"/kanaprint_*.deb
cmake --build "$build" -j "$(nproc)" --target package
set -- "$build"/kanaprint_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "package: no single package was made: $*" >&2
  exit 1
fi
deb=$1

echo "lintian $deb:"
lintian --fail-on error,warning --display-info --display-experimental --pedantic "$deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
pages=0
for page in "$work"/usr/share/man/man*/*; do
  out=$(mandoc -T lint "$page" 2>&1) || { echo "mandoc -T lint $(basename "$page"): $out" >&2; exit 1; }
  [ -z "$out" ] || { echo "mandoc -T lint $(basename "$page"): $out" >&2; exit 1; }
  pages=$((pages + 1))
done
echo "package: lintian clean, $pages manual pages read"
