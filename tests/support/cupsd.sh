# SPDX-License-Identifier: Apache-2.0
# A private cupsd for the test scripts, over tests/support/lib.sh and the
# script's $work: its own configuration, spool, state and log under
# $work/cups, listening only on a local socket, started and stopped by
# process id; the jobs printed with lp, every wait bounded.
cups=$work/cups
cupsd_pid=
stop_cupsd() {
  [ -n "$cupsd_pid" ] || return 0
  kill "$cupsd_pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$cupsd_pid" 2>/dev/null || { cupsd_pid=; return 0; }; sleep 0.1; done
  kill -9 "$cupsd_pid" 2>/dev/null
  cupsd_pid=
}
cleanup_extra() { stop_cupsd; }

# show_cupsd_log: the scheduler's lines on jobs, filters and errors.
show_cupsd_log() {
  echo "--- cupsd's log:" >&2
  grep -E "Job|texttokanaprint|rror" "$cups/log/error_log" 2>/dev/null | tail -40 >&2
  cat "$cups/log/stdout" >&2 2>/dev/null
}

# start_cupsd [LINE...]: the scheduler with the lines given added to its
# cups-files.conf (ServerBin, FileDevice), CUPS_SERVER set to its socket;
# the script ends failed when it does not answer.
start_cupsd() {
  need cupsd cups
  need lpstat cups-client
  mkdir -p "$cups/root/ppd" "$cups/spool/tmp" "$cups/cache" "$cups/state" "$cups/log"
  cat >"$cups/root/cupsd.conf" <<CONF
LogLevel debug
Listen $cups/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  {
    cat <<CONF
ServerRoot $cups/root
RequestRoot $cups/spool
TempDir $cups/spool/tmp
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
CONF
    printf '%s\n' "$@"
  } >"$cups/root/cups-files.conf"
  cupsd -f -c "$cups/root/cupsd.conf" -s "$cups/root/cups-files.conf" >"$cups/log/stdout" 2>&1 &
  cupsd_pid=$!
  export CUPS_SERVER=$cups/cups.sock
  for _ in $(seq 100); do
    [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "cupsd did not start"
  show_cupsd_log
  finish
}

# lp_job NAME QUEUE FILE [LP OPTION...]: prints FILE with lp and waits (at
# most 30 s) for the job to complete; fails NAME otherwise. job_id is the
# number of the job.
job_id=
lp_job() {
  local name=$1 queue=$2 file=$3
  shift 3
  local request id
  if ! request=$(lp -d "$queue" "$@" "$file" 2>&1); then
    fail "$name: lp: $request"
    return 1
  fi
  id=$(sed -n "s/^request id is \\($queue-[0-9]*\\).*/\\1/p" <<<"$request")
  job_id=${id#"$queue"-}
  for _ in $(seq 300); do
    lpstat -W completed -o "$queue" 2>/dev/null | grep -q "^$id " && return 0
    sleep 0.1
  done
  fail "$name: job $id did not complete in 30 s"
  lpstat -o "$queue" >&2
  show_cupsd_log
  return 1
}
