#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The PPD passes cupstestppd, warnings included, with the filter where CUPS
# looks for it (under a private root given with -R).
. "$(dirname "$0")/lib.sh"
need cupstestppd cups-client
need cups-config libcups2-dev

serverbin=$(cups-config --serverbin)
make_serverbin "$work/root$serverbin"
out=$(cupstestppd -R "$work/root" "$ppd" 2>&1)
status=$?
if [ $status -ne 0 ] || [ "$out" != "$ppd: PASS" ]; then
  fail "cupstestppd exits with $status:"
  echo "$out" >&2
fi
# The verbose report lists warnings even where the verdict is PASS.
if cupstestppd -v -R "$work/root" "$ppd" 2>&1 | grep -E "WARN|FAIL" >&2; then
  fail "cupstestppd warns"
fi
# Without the filter in place, cupstestppd notices.
if cupstestppd -R "$work/empty" "$ppd" >/dev/null 2>&1; then
  fail "cupstestppd passes without the filter"
fi
finish
