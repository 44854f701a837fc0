#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Jobs from several clients at once, on one printer: each is printed once,
# alone on the device, and the server stays up. A job started twice (by two
# threads) prints its bytes twice into its file, or one thread frees what
# the other still uses.
. "$(dirname "$0")/lib.sh"
need ipptool cups-ipp-utils

app_options=(-o log-level=info)
start_app
add_printer narrow escp-kanji-80

# The printer takes one job at a time and answers the others busy, which
# a client retries.
print_job_test "$work/print.test" 'DELAY "0,0.02"' "STATUS successful-ok" \
  "STATUS server-error-busy REPEAT-MATCH REPEAT-LIMIT 2000"
printf '\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e text\n' >"$work/job.txt"  # 日本語

print() {
  ipptool -T 30 -d job="$1" -d format=text/plain -f "$work/job.txt" "ipp://127.0.0.1:$port/ipp/print/narrow" \
    "$work/print.test" >"$work/$1.ipptool" 2>&1 || fail "$1 was not taken: $(tail -n 3 "$work/$1.ipptool")"
}

# One job alone: the bytes each job of the burst must give.
print alone
wait_file "$work/narrow/alone.prn" narrow || finish

clients=8 jobs=25
for client in $(seq "$clients"); do
  (for job in $(seq "$jobs"); do print "job-$client-$job"; done) &
done
wait_clients() {
  local pid
  for pid in $(jobs -p); do
    [ "$pid" = "$app_pid" ] || wait "$pid"
  done
}
wait_clients
server_alive || finish
for client in $(seq "$clients"); do
  for job in $(seq "$jobs"); do
    file=$work/narrow/job-$client-$job.prn
    wait_file "$file" narrow || continue
    cmp -s "$work/narrow/alone.prn" "$file" ||
      fail "job-$client-$job: $(stat -c %s "$file") bytes, not the $(stat -c %s "$work/narrow/alone.prn") of the job alone"
  done
done
started=$(cat "$work/state/kanaprint-app.log"* | grep -c 'Starting print job')
[ "$started" -eq $((clients * jobs + 1)) ] || fail "$started jobs started, not $((clients * jobs + 1))"
echo "$((clients * jobs)) jobs from $clients clients, each printed once"
finish
