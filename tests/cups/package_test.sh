#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# cpack -G DEB makes the Debian package; dpkg-deb lists its files where they
# belong, with their modes; the package's programs and PPD work as they are
# unpacked.
. "$(dirname "$0")/lib.sh"
need cpack cmake
need dpkg-deb dpkg
need cups-config libcups2-dev
need cupstestppd cups-client

if ! cpack -G DEB --config "$KANAPRINT_BUILD/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  fail "cpack -G DEB:"
  cat "$work/cpack.log" >&2
  finish
fi
debs=("$work"/package/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "cpack made no single package: ${debs[*]}"
  finish
fi
deb=${debs[0]}

filter_dir=$(cups-config --serverbin)/filter
listing=$(dpkg-deb -c "$deb")
# expect MODE PATH
expect() {
  grep -q -E "^$1 root/root +[0-9]+ [0-9-]+ [0-9:]+ \.$2\$" <<<"$listing" ||
    fail "the package has no $2 of mode $1"
}
expect -rwxr-xr-x /usr/bin/kanaprint
expect -rwxr-xr-x /usr/bin/kanaprint-view
expect -rwxr-xr-x "$filter_dir/texttokanaprint"
expect -rw-r--r-- /usr/share/man/man1/kanaprint.1.gz
expect -rw-r--r-- /usr/share/man/man1/kanaprint-view.1.gz
expect -rw-r--r-- /usr/share/man/man1/texttokanaprint.1.gz
expect -rw-r--r-- /usr/share/ppd/kanaprint/kanaprint.ppd
expect -rw-r--r-- /usr/share/doc/kanaprint/copyright
expect -rw-r--r-- /usr/share/doc/kanaprint/changelog.gz
expect -rwxr-xr-x /usr/bin/kanaprint-app
expect -rw-r--r-- /usr/share/man/man1/kanaprint-app.1.gz
expect -rw-r--r-- /usr/lib/systemd/system/kanaprint-app.service
if grep -v -E " \./(usr/(lib/|share/)?|usr/lib/systemd/(system/)?|usr/(bin|lib/cups|lib/systemd/system|share/(man|ppd|doc))/.*)$" <<<"$listing" >&2; then
  fail "the package holds files outside its layout"
fi

[ "$(dpkg-deb -f "$deb" Package)" = kanaprint ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 3.0.0 ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libcups2 <<<"$depends" || fail "the package does not depend on libcups2: $depends"

# Unpacked, the programs give the bytes of the build's, and the PPD passes
# cupstestppd with the unpacked filter.
dpkg-deb -x "$deb" "$work/root"
"$KANAPRINT" -cp 2 <"$examples/sample.euc-jp.txt" >"$work/want"
"$work/root/usr/bin/kanaprint" -cp 2 <"$examples/sample.euc-jp.txt" >"$work/got" ||
  fail "the packaged kanaprint exits with $?"
same_bytes "packaged kanaprint" "$work/want" "$work/got"
# The filter's 6 lines per inch are exactly 60/360 inch.
"$KANAPRINT" -cp 2 -ls 12.000001 <"$examples/sample.euc-jp.txt" >"$work/want"
"$work/root$filter_dir/texttokanaprint" 1 user title 2 "" "$examples/sample.utf8.txt" >"$work/got" 2>/dev/null ||
  fail "the packaged texttokanaprint exits with $?"
same_bytes "packaged texttokanaprint" "$work/want" "$work/got"
out=$(cupstestppd -R "$work/root" "$work/root/usr/share/ppd/kanaprint/kanaprint.ppd" 2>&1) ||
  fail "cupstestppd on the packaged PPD: $out"

# The printer application's service: its unit passes systemd-analyze with
# the packaged program, and the maintainer scripts, run as dpkg runs them
# on the unpacked tree (DPKG_ROOT), enable it on installation and forget
# it on purge; where systemd runs they start and stop it too.
unit=$work/root/usr/lib/systemd/system/kanaprint-app.service
if [ -f "$unit" ]; then
  need systemd-analyze systemd
  sed "s#^ExecStart=/usr/bin/#ExecStart=$work/root/usr/bin/#" "$unit" >"$work/kanaprint-app.service"
  out=$(systemd-analyze verify --man=no "$work/kanaprint-app.service" 2>&1) && [ -z "$out" ] ||
    fail "systemd-analyze verify kanaprint-app.service: $out"
  dpkg-deb -e "$deb" "$work/control"
  # maintscript SCRIPT ARGUMENT...
  maintscript() { DPKG_MAINTSCRIPT_PACKAGE=kanaprint DPKG_ROOT=$work/root sh "$work/control/$1" "${@:2}" || fail "$*"; }
  wants=$work/root/etc/systemd/system/multi-user.target.wants/kanaprint-app.service
  maintscript postinst configure
  [ -L "$wants" ] || fail "installing the package leaves kanaprint-app.service disabled"
  maintscript prerm remove
  maintscript postrm remove
  maintscript postrm purge
  [ ! -e "$wants" ] || fail "purging the package leaves kanaprint-app.service enabled"
fi
finish
