#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The PPD passes cupstestppd, warnings included, with the filter where CUPS
# looks for it (under a private root given with -R), and offers nothing the
# printer lacks.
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
# The PPD describes a text printer: no PostScript level, rasterizer, fonts or
# landscape, and no choice of an option carries code.
if grep -n -E '^\*(LanguageLevel|TTRasterizer|LandscapeOrientation|DefaultFont|Font|Orientation)\b' "$ppd" >&2; then
  fail "the PPD claims what the printer lacks"
fi
code=$(awk '/^\*OpenUI/ { ui = 1; next } /^\*CloseUI/ { ui = 0 }
  ui && /^\*[A-Za-z]+ [^:]*: / && !/: ""$/ { print NR ": " $0 }' "$ppd")
[ -z "$code" ] || fail "choices with code: $code"
# Without the filter in place, cupstestppd notices.
if cupstestppd -R "$work/empty" "$ppd" >/dev/null 2>&1; then
  fail "cupstestppd passes without the filter"
fi
finish
