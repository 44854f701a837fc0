# SPDX-License-Identifier: Apache-2.0
# Shared by the CUPS test scripts, over tests/support/lib.sh: a private
# directory removed at the end, a server directory holding the filter, and
# the comparison of printer bytes.
# KANAPRINT, TEXTTOKANAPRINT, KANAPRINT_SOURCE and KANAPRINT_BUILD come from
# CTest.
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
need_vars KANAPRINT TEXTTOKANAPRINT KANAPRINT_SOURCE KANAPRINT_BUILD

examples=$KANAPRINT_SOURCE/examples
ppd=$KANAPRINT_SOURCE/ppd/kanaprint.ppd

# A private directory, root-owned and 0755 when run as root as CUPS wants
# its filter directories, removed when the script ends. cleanup_extra runs
# first (cupsd_test.sh stops its scheduler there).
cleanup_extra() { :; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kanaprint-cups.XXXXXX") || exit 1
chmod 0755 "$work"
trap 'cleanup_extra; rm -rf "$work"' EXIT

# A CUPS server directory under DIR holding the filter, as CUPS runs it
# (filter/texttokanaprint, mode 0755), and cups-exec for the scheduler.
make_serverbin() {
  mkdir -p "$1/filter" "$1/daemon"
  chmod 0755 "$1" "$1/filter" "$1/daemon"
  install -m 0755 "$TEXTTOKANAPRINT" "$1/filter/texttokanaprint"
}

# same_bytes NAME WANT GOT: the two files hold the same bytes.
same_bytes() {
  if cmp -s "$2" "$3"; then
    return 0
  fi
  fail "$1: the bytes differ from kanaprint's ($(stat -c %s "$3") against $(stat -c %s "$2") bytes)"
  cmp "$2" "$3" >&2 || true
  return 1
}
