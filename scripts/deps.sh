#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs what building and testing kanaprint needs, when it is missing.
# Debian 12; run as root (or with sudo). Does nothing when all is there.
#   scripts/deps.sh [filter|package|all]
#     filter   building kanaprint alone (scripts/demo.sh)
#     package  building every program and the Debian package
#     all      that and every test, benchmark and check (the default)
set -eu

filter="cmake g++ make"
package="$filter libcups2-dev libfreetype-dev libpng-dev libjpeg-dev libfontconfig-dev libpappl-dev dpkg-dev file"
all="$package googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev valgrind
  cups cups-client cups-bsd cups-ppdc groff-base groff mandoc manpages-ja
  fonts-ipafont-mincho fonts-ipafont-gothic lintian cups-ipp-utils ghostscript nkf systemd
  python3 chromium chromium-driver"

case "${1:-all}" in
  filter) packages=$filter ;;
  package) packages=$package ;;
  all) packages=$all ;;
  *)
    echo "usage: scripts/deps.sh [filter|package|all]" >&2
    exit 2
    ;;
esac

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages:$missing (run this script as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing
