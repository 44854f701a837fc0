#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Makes the benchmark corpus: real Japanese text from Debian's manual pages
# (manpages-ja), the lines that ISO-2022-JP can hold, repeated to SIZE_MB of
# EUC-JP, and the same text in Shift_JIS and ISO-2022-JP, each made by iconv.
# Usage: make-corpus.sh DIR [SIZE_MB]
set -eu
dir=$1
mb=${2:-100}
mkdir -p "$dir"
[ -d /usr/share/man/ja ] || apt-get install -y -q manpages-ja >/dev/null
find /usr/share/man/ja -name '*.gz' | sort | xargs zcat -f 2>/dev/null | python3 -c '
import sys
for raw in sys.stdin.buffer:
    try:
        line = raw.decode("utf-8")
        line.encode("iso2022_jp")
        line.encode("euc_jp")
        line.encode("shift_jis")
    except (UnicodeDecodeError, UnicodeEncodeError):
        continue
    sys.stdout.buffer.write(raw)
' > "$dir/base.utf8"
iconv -f UTF-8 -t EUC-JP "$dir/base.utf8" > "$dir/base.euc"
python3 - "$dir/base.euc" "$dir/corpus.euc" "$mb" <<'PY'
import sys
base = open(sys.argv[1], "rb").read()
want = int(sys.argv[3]) * 1000 * 1000
with open(sys.argv[2], "wb") as out:
    written = 0
    while written + len(base) <= want:
        out.write(base)
        written += len(base)
    rest = base[: want - written]
    out.write(rest[: rest.rfind(b"\n") + 1])
PY
iconv -f EUC-JP -t SHIFT_JIS "$dir/corpus.euc" > "$dir/corpus.sjis"
iconv -f EUC-JP -t ISO-2022-JP "$dir/corpus.euc" > "$dir/corpus.jis"
rm -f "$dir/base.euc"
ls -l "$dir"
