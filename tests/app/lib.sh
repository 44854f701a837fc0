# SPDX-License-Identifier: Apache-2.0
# Shared by the printer application's test scripts, over
# tests/support/lib.sh: a private folder, a server of its own on a free
# local port started and stopped by process id, and its log beside a
# failure. KANAPRINT_APP, KANAPRINT_VIEW and KANAPRINT_SOURCE come from
# CTest.
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
need_vars KANAPRINT_APP KANAPRINT_SOURCE

app_pid=""
app_options=()
cleanup_extra() { :; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kanaprint-app.XXXXXX") || exit 1
chmod 0755 "$work"
stop_app() {
  [ -n "$app_pid" ] || return 0
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
}
# A server that died leaves its domain socket behind: under /run as root,
# in the temporary folder otherwise.
trap 'cleanup_extra; stop_app; rm -f "/run/$app_name.sock" "${TMPDIR:-/tmp}/$app_name$(id -u).sock"; rm -rf "$work"' EXIT

# The server's program name: the main loop's domain socket for the local
# sub-commands is named after it, so a name of its own keeps this server
# apart from a running service and from other tests.
app_name="kanaprint-app-test-$$"
# The client sub-commands are PAPPL's own and keep the options they parse
# until they exit: leak checking is left to the server.
app() { (ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" exec -a "$app_name" "$KANAPRINT_APP" "$@"); }

# A port nothing listens on, below the range the system takes the local
# ports of connections from (a client's port is no listener, yet the
# server cannot bind it).
free_port() {
  local low=32768 high=60999 first=20000 count=40000 port
  read -r low high </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null
  if [ $((low - 10000)) -ge 1000 ]; then first=10000 count=$((low - 10000)); fi
  for _ in $(seq 50); do
    port=$((first + RANDOM % count))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# start_app: the server on 127.0.0.1:$port with its state, spool and log in
# $work/state, and the server options in the array app_options; waits until
# it answers. TLS is off: with it, PAPPL lists one
# printer URI but two URI security values to a client on the loopback.
start_app() {
  mkdir -p "$work/state"
  local attempt
  for attempt in 1 2 3 4 5; do
    port=$(free_port) || { echo "FAIL: no free port" >&2; exit 1; }
    (exec -a "$app_name" "$KANAPRINT_APP" server -o state-directory="$work/state" -o server-port="$port" \
       -o listen-hostname=127.0.0.1 -o server-options=no-tls -o log-level=debug "${app_options[@]}" \
       >"$work/server.out" 2>&1) &
    app_pid=$!
    for _ in $(seq 300); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        # printer-up-time counts whole seconds: the first is over before a test.
        sleep 1
        return 0
      fi
      kill -0 "$app_pid" 2>/dev/null || break
      # Another process took the port since it was free: another one.
      if grep -qs "Unable to create listener socket for '127.0.0.1:$port'" "$work/state/kanaprint-app.log"; then
        stop_app
        rm -f "$work/state/kanaprint-app.log"
        continue 2
      fi
      sleep 0.1
    done
    break
  done
  echo "FAIL: the server did not start:" >&2
  cat "$work/server.out" "$work/state/kanaprint-app.log" >&2 2>/dev/null
  exit 1
}

# add_printer NAME DRIVER: a printer whose device is the folder
# $work/NAME (a file per job, named after its title).
add_printer() {
  mkdir -p "$work/$1"
  app add -d "$1" -m "$2" -v "file://$work/$1" || fail "adding printer $1"
}

# wait_file PATH PRINTER: until the job's file is there and no job of the
# printer is still to be printed (`jobs` lists the finished ones too).
wait_file() {
  for _ in $(seq 200); do
    if [ -s "$1" ] && ! app jobs -d "$2" 2>/dev/null | grep -Eq ' (pending|held|processing|stopped) '; then
      return 0
    fi
    sleep 0.1
  done
  fail "no output in $1"
  return 1
}

# The end of the server's log beside a failure, and what else the server
# wrote (a sanitizer's report of its end).
show_failure() {
  echo "--- log:" >&2
  tail -n 40 "$work/state/kanaprint-app.log" >&2 2>/dev/null
  grep -v -E '^[DIWEF] \[' "$work/server.out" 2>/dev/null | tail -n 80 >&2
}

# print_job_test FILE [LINE...]: an ipptool test file of one Print-Job of
# $filename, named $job, in the format $format, with the lines given (job
# attributes, statuses).
print_job_test() {
  local file=$1
  shift
  {
    cat <<'TEST'
{
  NAME "Print-Job $job"
  OPERATION Print-Job
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR name requesting-user-name $user
  ATTR mimeMediaType document-format $format
  ATTR name job-name $job
TEST
    printf '  %s\n' "$@"
    printf '  FILE $filename\n}\n'
  } >"$file"
}

# server_alive: true while the server runs; once it has ended by itself,
# a failure with its exit status (show_failure shows what it wrote).
server_alive() {
  [ -n "$app_pid" ] || return 1
  kill -0 "$app_pid" 2>/dev/null && return 0
  wait "$app_pid" 2>/dev/null
  fail "the server ended by itself (status $?)"
  app_pid=""
  return 1
}
