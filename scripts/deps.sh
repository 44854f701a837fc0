#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs what building and testing kanaprint needs, when it is missing.
# Debian 12; run as root (or with sudo). Does nothing when all is there.
set -eu

packages="cmake g++ make googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev valgrind
  libcups2-dev cups cups-client cups-bsd cups-ppdc groff-base groff mandoc manpages-ja
  libfreetype-dev libpng-dev libfontconfig-dev fonts-ipafont-mincho fonts-ipafont-gothic
  dpkg-dev file"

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
