#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# A whole trip through a print system: a private cupsd (its own
# configuration, spool, state and log directories, listening only on a local
# socket, FileDevice Yes), a queue added with lpadmin on a file device with
# the PPD, jobs sent with lp, and the file device's bytes checked against
# kanaprint's. The scheduler is stopped by its process id; every wait is
# bounded.
. "$(dirname "$0")/lib.sh"
need cupsd cups
need lpadmin cups-client
need lp cups-client
need lpstat cups-client

cupsd_pid=
cleanup_extra() {
  [ -n "$cupsd_pid" ] || return 0
  kill "$cupsd_pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$cupsd_pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$cupsd_pid" 2>/dev/null
}

mkdir -p "$work/root/ppd" "$work/spool/tmp" "$work/cache" "$work/state" "$work/log" "$work/out"
make_serverbin "$work/serverbin"
# The scheduler starts filters through its helper.
if [ ! -x /usr/lib/cups/daemon/cups-exec ]; then
  echo "FAIL: /usr/lib/cups/daemon/cups-exec is missing: apt-get install cups-daemon" >&2
  exit 1
fi
install -m 0755 /usr/lib/cups/daemon/cups-exec "$work/serverbin/daemon/cups-exec"
chmod 0777 "$work/out"
socket=$work/cups.sock

cat >"$work/root/cupsd.conf" <<CONF
LogLevel debug
Listen $socket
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
cat >"$work/root/cups-files.conf" <<CONF
ServerRoot $work/root
ServerBin $work/serverbin
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
FileDevice Yes
CONF

show_log() {
  echo "--- cupsd's log:" >&2
  grep -E "Job|texttokanaprint|rror" "$work/log/error_log" 2>/dev/null | tail -40 >&2
  cat "$work/log/stdout" >&2 2>/dev/null
}

cupsd -f -c "$work/root/cupsd.conf" -s "$work/root/cups-files.conf" >"$work/log/stdout" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER=$socket
for _ in $(seq 100); do
  [ -S "$socket" ] && lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done
if ! lpstat -r >/dev/null 2>&1; then
  fail "cupsd did not start"
  show_log
  finish
fi

device=$work/out/job.prn
if ! lpadmin -p kanji -E -v "file://$device" -P "$ppd" 2>"$work/log/lpadmin"; then
  fail "lpadmin: $(cat "$work/log/lpadmin")"
  show_log
  finish
fi

# print_job NAME FILE "LP OPTIONS": prints FILE with lp and waits (at most
# 30 s) for the job to complete and the file device to hold its bytes.
print_job() {
  local name=$1 file=$2 lp_options=$3
  rm -f "$device"
  local request
  # shellcheck disable=SC2086 # the options are words
  if ! request=$(lp -d kanji $lp_options "$file" 2>&1); then
    fail "$name: lp: $request"
    return
  fi
  local id
  id=$(sed -n 's/^request id is \(kanji-[0-9]*\).*/\1/p' <<<"$request")
  local done=
  for _ in $(seq 300); do
    if lpstat -W completed -o kanji 2>/dev/null | grep -q "^$id "; then done=1; break; fi
    sleep 0.1
  done
  if [ -z "$done" ]; then
    fail "$name: job $id did not complete in 30 s"
    lpstat -o kanji >&2
    show_log
    return 1
  fi
  if [ ! -f "$device" ]; then
    fail "$name: the file device holds nothing"
    show_log
    return 1
  fi
}

# job NAME FILE "LP OPTIONS" "KANAPRINT OPTIONS": the job's bytes are
# kanaprint's for the EUC-JP sample.
job() {
  print_job "$1" "$2" "$3" || return
  # shellcheck disable=SC2086
  "$KANAPRINT" $4 <"$examples/sample.euc-jp.txt" >"$work/want"
  same_bytes "$1" "$work/want" "$device" || show_log
}

job "Shift_JIS, two copies on B5" "$examples/sample.sjis.txt" "-n 2 -o PageSize=B5" "-ps B5 -cp 2 -ls 12.000001"
job "UTF-8, Letter at 12 cpi and 8 lpi in Gothic" "$examples/sample.utf8.txt" \
  "-o media=Letter -o cpi=12 -o lpi=8 -o KanjiFont=Gothic" "-ps LT -fs 6 10 -ls 9 -fk 1"
job "JIS, three copies with the page length" "$examples/sample.jis.txt" "-n 3 -o PageLength=True" "-sp 1 -cp 3 -ls 12.000001"

# Names with characters beyond JIS X 0208: the filter, run by the
# scheduler, finds the font and defines each once (FS 2 77 21, 77 22).
printf '\xe9\xab\x99\xe6\xa9\x8b\n\xe5\xb1\xb1\xef\xa8\x91\n\xe9\xab\x99\n' >"$work/names.txt"  # 髙橋 山﨑 髙
if print_job "user-defined kanji" "$work/names.txt" ""; then
  definitions=$(grep -c -a -o $'\x1c\x32\x77' "$device")
  [ "$definitions" = 2 ] || { fail "user-defined kanji: $definitions definitions, not 2"; show_log; }
  grep -q "downloaded as user-defined kanji" "$work/log/error_log" || fail "user-defined kanji: no count in the log"
fi
finish
