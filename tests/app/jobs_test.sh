#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# How jobs end, and what the jobs page does to them. A PWG or Apple raster
# document that ends inside its second page: the job ends aborted with
# document-format-error, at once, its log says why, and its first page is
# printed as a job of that page alone prints it. Every page of a document
# is printed, whatever page count its headers give. The jobs page's
# buttons posted for a job in a state they are not for (from a page shown
# before the job moved on): a finished job is not released, canceled or
# held, and the page says why; a held job is released and printed.
. "$(dirname "$0")/lib.sh"
need ipptool cups-ipp-utils
need curl curl
need_vars RASTER_PAGES

start_app
add_printer narrow escp-kanji-80
uri="ipp://127.0.0.1:$port/ipp/print/narrow"

print_job_test "$work/print.test" "STATUS successful-ok"
print_job_test "$work/held.test" "GROUP job-attributes-tag" "ATTR keyword job-hold-until indefinite" \
  "STATUS successful-ok"
cat >"$work/state.test" <<'TEST'
{
  NAME "Get-Job-Attributes $id"
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $id
  ATTR name requesting-user-name $user
  ATTR keyword requested-attributes job-state,job-state-reasons
  STATUS successful-ok
}
TEST

# submit TEST NAME FORMAT FILE: the job's number; a failure when it was
# not taken (or not answered in 30 seconds).
submit() {
  local id
  ipptool -T 30 -tv -d job="$2" -d format="$3" -f "$4" "$uri" "$1" >"$work/$2.ipptool" 2>&1 &&
    id=$(sed -n 's/.*job-id (integer) = \([0-9]*\).*/\1/p' "$work/$2.ipptool" | head -n 1) && [ -n "$id" ] ||
    { echo "FAIL: $2 was not taken: $(tail -n 5 "$work/$2.ipptool")" >&2; return 1; }
  echo "$id"
}

# job_state ID: the job's state and reasons, as "aborted document-format-error".
job_state() {
  ipptool -T 30 -tv -d id="$1" "$uri" "$work/state.test" 2>&1 |
    sed -n 's/.*job-state (enum) = \([a-z-]*\).*/\1/p; s/.*job-state-reasons ([a-z]*) = \(.*\)/\1/p' |
    paste -s -d ' '
}

# The job's state, once it has left pending and processing.
finished_state() {
  local state
  for _ in $(seq 100); do
    state=$(job_state "$1")
    case $state in pending* | processing*) sleep 0.1 ;; *) break ;; esac
  done
  echo "$state"
}

# A raster document of two pages, the second cut in the middle of its rows:
# cut_document FORMAT PAGE OUT. The pages are the same; an Apple raster
# file's page count is at bytes 8..11, after its 8 bytes of magic.
cut_document() {
  local format=$1 page=$2 out=$3 size
  size=$(stat -c %s "$page")
  if [ "$format" = pwg ]; then  # "RaS2", then each page's 1796-byte header and rows
    { cat "$page"; tail -c +5 "$page"; } | head -c $((size + 1796 + (size - 4 - 1796) / 2)) >"$out"
  else  # "UNIRAST", a NUL, the page count, then each page's 32-byte header and rows
    { head -c 8 "$page"; printf '\0\0\0\2'; tail -c +13 "$page"; tail -c +13 "$page"; } |
      head -c $((size + 32 + (size - 12 - 32) / 2)) >"$out"
  fi
}

for row in "pwg image/pwg-raster black_1" "urf image/urf sgray_8"; do
  read -r format mime type <<<"$row"
  page=$work/page.$format
  "$RASTER_PAGES" write "$page" "$format" "$type" iso_a4_210x297mm 180 180 || { fail "$format: writing the page"; continue; }
  cut_document "$format" "$page" "$work/cut.$format"
  whole=$(submit "$work/print.test" "page-$format" "$mime" "$page") || { fail "$format: the page alone"; continue; }
  cut=$(submit "$work/print.test" "cut-$format" "$mime" "$work/cut.$format") ||
    { fail "$format: the cut document"; continue; }
  wait_file "$work/narrow/page-$format.prn" narrow || continue
  state=$(finished_state "$cut")
  [ "$state" = "aborted document-format-error" ] ||
    fail "$format: a document that ends inside page 2 leaves its job \"$state\", not aborted with document-format-error"
  grep -q "\[Job $cut\] The document ends inside page 2" "$work/state/kanaprint-app.log" ||
    fail "$format: the log does not say where the document ends"
  # The first page as the page alone prints it, before the closing reset.
  first=$(($(stat -c %s "$work/narrow/page-$format.prn") - 2))
  cmp -s -n "$first" "$work/narrow/page-$format.prn" "$work/narrow/cut-$format.prn" ||
    fail "$format: the first page of the cut document is not printed as the page alone"
  echo "$format: cut inside page 2, the job $state"
  completed=$whole
done

# Two PWG pages whose headers each count one page in the document: both are
# printed, each as the page alone prints it, between the job's two resets.
page=$work/page.pwg
if [ -s "$work/narrow/page-pwg.prn" ]; then
  { cat "$page"; tail -c +5 "$page"; } >"$work/two.pwg"
  { head -c -2 "$work/narrow/page-pwg.prn"; tail -c +3 "$work/narrow/page-pwg.prn"; } >"$work/two.want"
  if submit "$work/print.test" two-pages image/pwg-raster "$work/two.pwg" >/dev/null; then
    wait_file "$work/narrow/two-pages.prn" narrow &&
      { cmp -s "$work/two.want" "$work/narrow/two-pages.prn" ||
          fail "two pages each counting one in the document: not both printed as the page alone"; }
  else
    fail "the document of two pages"
  fi
fi

# The jobs page's actions posted for a finished job, and for a held one,
# whose buttons give the form's token.
printf 'held text\n' >"$work/held.txt"
held=$(submit "$work/held.test" held text/plain "$work/held.txt") || fail "the held job"
state=$(job_state "$held")
[ "${state%% *}" = pending-held ] || fail "the job sent held is \"$state\""
jobs_page="http://127.0.0.1:$port/narrow/jobs"
token=$(curl -s "$jobs_page" | sed -n 's/.*name="session" value="\([^"]*\)".*/\1/p' | head -n 1)
[ -n "$token" ] || fail "the jobs page has no form token"
# act ACTION ID: the page's message.
act() {
  curl -s -d "session=$token&action=$1&job-id=$2" "$jobs_page" | sed -n 's/.*role="status">\([^<]*\)<.*/\1/p'
}
if [ -n "${completed:-}" ]; then
  for row in "release-job|Job $completed is not held." "cancel-job|Job $completed has finished." \
             "hold-job|Job $completed cannot be held."; do
    action=${row%%|*} want=${row#*|}
    said=$(act "$action" "$completed")
    [ "$said" = "$want" ] || fail "$action on a completed job: the page says \"$said\", not \"$want\""
    state=$(job_state "$completed")
    [ "${state%% *}" = completed ] || fail "$action on a completed job leaves it \"$state\""
  done
fi
if [ -n "$held" ]; then
  said=$(act release-job "$held")
  [ "$said" = "Job released." ] || fail "release-job on a held job: the page says \"$said\""
  wait_file "$work/narrow/held.prn" narrow
fi
server_alive
finish
