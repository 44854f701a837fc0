#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds kanaprint with its tests and runs every test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANAPRINT_BENCH=ON
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
