#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# Makes the benchmark's other inputs beside the corpus, each SIZE_MB long:
# the inputs that cost the filter most per byte, hex lines, one long hex
# line, and the short-line and long-line files of the scale rows (a tenth
# and the whole size).
#   make-inputs.py DIR SIZE_MB   (DIR holds corpus.euc already)
import os
import sys

work, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000


def write(name, data):
    with open(os.path.join(work, name), "wb") as f:
        f.write(data)


def random_lines(low, high, width=80):
    """Random bytes in low..high, a line feed after every `width`."""
    span = high - low + 1
    table = bytes(low + b % span for b in range(256))
    body = os.urandom(size).translate(table)
    return b"\n".join(body[i:i + width] for i in range(0, size, width + 1))[:size]


def repeat(unit, n):
    return unit * (n // len(unit))


write("esc.bin", b"\x1b" * size)
write("euc80a0.txt", random_lines(0x80, 0xA0))
write("random.bin", os.urandom(size))
write("kana.sjis", random_lines(0xA1, 0xDF))

with open(os.path.join(work, "corpus.euc"), "rb") as f:
    text = f.read(size)
hex_lines = bytearray()
for i in range(0, len(text), 39):
    hex_lines += b".h" + text[i:i + 39].hex().encode() + b"\n"
write("hex.txt", bytes(hex_lines[: hex_lines.rfind(b"\n", 0, size) + 1]))
write("hexline.txt", b".h" + text[: (size - 3) // 2].hex().encode() + b"\n")

for tag, n in (("10", size // 10), ("100", size)):
    write(f"short{tag}.txt", repeat(b"a\n", n))
    write(f"long{tag}.txt", repeat(b"\xb0\xa1", n - 1) + b"\n")
