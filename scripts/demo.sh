#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds kanaprint and prints the bundled sample into sample.prn. On a fresh
# Debian 12 machine (as root) it first installs what building the filter
# needs: cmake, g++ and make.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh filter
# The filter alone: the programs around it need libraries of their own.
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DKANAPRINT_TESTS=OFF -DKANAPRINT_VIEW=OFF \
  -DKANAPRINT_CUPS=OFF -DKANAPRINT_APP=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" --target kanaprint >/dev/null
build-demo/src/kanaprint -fc 0 -ps B5 -in examples/sample.euc-jp.txt -out sample.prn
echo "printer bytes for examples/sample.euc-jp.txt (paper B5) are in sample.prn:"
od -A d -t x1 sample.prn | head -n 12
echo "..."
