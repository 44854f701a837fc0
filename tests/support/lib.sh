# SPDX-License-Identifier: Apache-2.0
# Shared by every test script (through tests/app/lib.sh and
# tests/cups/lib.sh): failures counted, tools and CTest's variables that
# must be there, and the verdict.
set -u

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# need TOOL PACKAGE: a missing tool fails the test, it is never skipped.
need() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "FAIL: $1 is missing: apt-get install $2" >&2
    exit 1
  fi
}

# need_vars VAR...: each is set, as CTest sets it.
need_vars() {
  local var
  for var in "$@"; do
    if [ -z "${!var:-}" ]; then
      echo "FAIL: $var is not set (run the test through ctest)" >&2
      exit 1
    fi
  done
}

# finish: the verdict and the exit status; show_failure runs first when a
# check failed, for what a script has to show beside its messages.
show_failure() { :; }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    show_failure
    exit 1
  fi
  echo "passed"
  exit 0
}
