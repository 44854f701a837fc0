#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The preview page in headless Chromium against the running application:
# see preview_browser.py. The upload limit is lowered so that the refused
# upload stays small. Then, with logins on (a PAM service), the preview's
# pages ask for one as PAPPL's own pages do.
. "$(dirname "$0")/lib.sh"
need python3 python3
need chromium chromium
need chromedriver chromium-driver
need ipptool cups-ipp-utils
need gs ghostscript
[ -n "${KANAPRINT_VIEW:-}" ] || { echo "FAIL: KANAPRINT_VIEW is not set (kanaprint-view is not built)" >&2; exit 1; }

limit=65536
app_options=(-o preview-upload-limit=$limit)
start_app
add_printer narrow escp-kanji-80

SERVER_LOG="$work/state/kanaprint-app.log" APP_URL="http://127.0.0.1:$port" PRINTER=narrow DEVICE_DIR="$work/narrow" WORK="$work" UPLOAD_LIMIT=$limit \
  SCREENSHOTS="${KANAPRINT_SCREENSHOTS:-$work/screenshots}" \
  python3 "$KANAPRINT_SOURCE/tests/app/preview_browser.py" || fail "the preview page in the browser"

stop_app
app_options=(-o auth-service=kanaprint-test-no-such-service)
start_app  # the printer comes back from the state file
for page in preview preview/page preview/data jobs media; do
  code=$(python3 -c 'import sys, urllib.request, urllib.error
try:
    urllib.request.urlopen(sys.argv[1], timeout=30)
    print(200)
except urllib.error.HTTPError as error:
    print(error.code)' "http://127.0.0.1:$port/narrow/$page?p=0&n=1")
  [ "$code" = 401 ] || fail "/narrow/$page answers $code without a login, not 401 as every page does"
done
finish
