#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Every combination of the build's options that a user may pick configures,
# each in a scratch folder of its own, with every library a target links
# being a target (a name of a target left out would otherwise be taken for a
# system library and fail only when linked); and the one combination that
# cannot be built, the application without the viewer's library, stops and
# says which option to change. The fuzz targets need clang.
#   configurations_test.sh CMAKE SOURCE_DIR SCRATCH_DIR
set -u
cmake=$1 source=$2 scratch=$3
need() { command -v "$1" >/dev/null || { echo "configurations: $1 is missing (Debian: $2)" >&2; exit 1; }; }
need clang++ clang

# Options, then what the configuration ends with: ok, or a text its error says.
cases=(
  "-DKANAPRINT_FUZZ=ON -DKANAPRINT_VIEW=OFF -DKANAPRINT_APP=OFF|ok"
  "-DKANAPRINT_FUZZ=ON -DKANAPRINT_APP=OFF|ok"
  "-DKANAPRINT_FUZZ=ON -DKANAPRINT_CUPS=OFF|ok"
  "-DKANAPRINT_FUZZ=ON -DKANAPRINT_BENCH=ON|ok"
  "-DKANAPRINT_VIEW=OFF -DKANAPRINT_APP=OFF -DKANAPRINT_CUPS=OFF|ok"
  "-DKANAPRINT_TESTS=OFF -DKANAPRINT_BENCH=ON|ok"
  "-DKANAPRINT_VIEW=OFF|kanaprint-app needs kanaprint-view's library"
)
failed=0
n=0
for row in "${cases[@]}"; do
  options=${row%%|*} expect=${row#*|}
  n=$((n + 1))
  dir=$scratch/$n
  rm -rf "$dir"
  # shellcheck disable=SC2086
  out=$("$cmake" -S "$source" -B "$dir" -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_LINK_LIBRARIES_ONLY_TARGETS=ON $options 2>&1)
  status=$?
  if [ "$expect" = ok ]; then
    if [ $status -ne 0 ]; then
      echo "configurations: $options fails:" >&2
      echo "$out" | grep -v '^-- ' >&2
      failed=1
    fi
  elif [ $status -eq 0 ] || ! grep -qF -- "$expect" <<<"$out"; then
    echo "configurations: $options exits with $status, without saying \"$expect\":" >&2
    echo "$out" | grep -v '^-- ' >&2
    failed=1
  fi
  rm -rf "$dir"
done
exit $failed
