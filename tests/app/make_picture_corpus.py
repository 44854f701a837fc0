#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# Writes the seed inputs of fuzz_picture into picture-corpus/: thirteen
# bytes of choices (see check_picture_page in picture_properties.h), then
# pixels or a PNG file.
#   python3 tests/app/make_picture_corpus.py
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "picture-corpus")
os.makedirs(corpus, exist_ok=True)

AUTO, AUTO_FIT, FILL, FIT, NONE = range(5)
TURN_AUTO, PORTRAIT, LANDSCAPE, REVERSE_LANDSCAPE, REVERSE_PORTRAIT = range(5)
DPI180, DPI360, DPI360X180, DPI180X90 = range(4)
NO_MARGINS, FILE, JPEG = 4, 8, 0x40
PPI = {0: 0, 72: 1, 200: 2, 600: 3}
PAGE_LENGTH_HALF = 0x80


def write(name, scaling, turn, resolution, flags, size, page, margins, short_of, rest, ppi=0):
    choice = resolution | flags | PPI[ppi] << 4
    head = bytes([scaling + 5 * turn, choice, size[0] - 1, size[1] - 1])
    head += struct.pack("<HH", page[0] - 1, page[1] - 1) + bytes(margins) + bytes([short_of])
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(head + rest)


def png(width, height, colour, pixels, ppi=None):
    # colour type 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA; 8 bits.
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw = b"".join(b"\0" + pixels[y * width * channels:(y + 1) * width * channels] for y in range(height))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
    if ppi:
        per_metre = (ppi * 10000 + 127) // 254
        out += chunk(b"pHYs", struct.pack(">IIB", per_metre, per_metre, 1))
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


light = bytes(range(64, 256, 3))
margins = [10, 12, 8, 6]
for turn, name in [(PORTRAIT, "portrait"), (LANDSCAPE, "landscape"), (REVERSE_LANDSCAPE, "reverse-landscape"),
                   (REVERSE_PORTRAIT, "reverse-portrait")]:
    write("fit-" + name, FIT, turn, DPI180, 0, (40, 24), (300, 180), margins, 0, light)
write("auto-wide-on-tall", AUTO, TURN_AUTO, DPI360, NO_MARGINS, (64, 20), (200, 400), [0] * 4, 0, light)
write("auto-fit-own-size", AUTO_FIT, TURN_AUTO, DPI360, 0, (30, 30), (200, 200), margins, 3, light, 72)
write("fill-cut", FILL, PORTRAIT, DPI360X180, 0, (50, 10), (600, 150), margins, 5, light)
write("own-size-default", NONE, PORTRAIT, DPI180, 0, (64, 64), (600, 120), margins, 31, light)
write("own-size-600-ppi", NONE, LANDSCAPE, DPI180X90, 0, (64, 48), (200, 150), [0] * 4, 0, light, 600)
write("page-length-half", FIT, PORTRAIT, DPI180, 0, (8, 8), (64, 64), [0] * 4, PAGE_LENGTH_HALF, light)
write("one-pixel", FIT, PORTRAIT, DPI180, 0, (1, 1), (1, 1), [0] * 4, 0, b"")
write("margins-past-the-page", FIT, PORTRAIT, DPI180, 0, (4, 4), (50, 40), [40, 40, 30, 30], 0, light)

grey = bytes((x * 7 + y * 13) & 0xFF for y in range(16) for x in range(24))
rgba = bytes(v for x in range(12 * 12) for v in (x, 255 - x, 128, 0 if x % 5 == 0 else 255))
write("png-grey-ppi", AUTO, TURN_AUTO, DPI180, FILE, (1, 1), (300, 180), margins, 0, png(24, 16, 0, grey, 150))
write("png-rgba", FIT, REVERSE_PORTRAIT, DPI360, FILE, (1, 1), (200, 200), margins, 0,
      png(12, 12, 6, rgba, 300))
write("png-grey-alpha", FILL, LANDSCAPE, DPI180, FILE, (1, 1), (100, 150), [0] * 4, 0,
      png(8, 4, 4, bytes(range(64)), None))
write("png-cut-off", FIT, PORTRAIT, DPI180, FILE, (1, 1), (100, 100), [0] * 4, 0, png(24, 16, 0, grey)[:60])
write("jpeg-fit", FIT, PORTRAIT, DPI360, JPEG, (33, 17), (200, 100), margins, 0, light, 200)
write("jpeg-own-size", NONE, LANDSCAPE, DPI180, JPEG, (64, 9), (300, 200), [0] * 4, 0, light, 72)
# The start of a JPEG file, cut off after its JFIF header.
write("jpeg-cut-off", FIT, PORTRAIT, DPI180, FILE, (1, 1), (100, 100), [0] * 4, 0,
      b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x01\x00\x48\x00\x48\x00\x00\xff\xdb\x00\x43\x00")
write("no-picture", FIT, PORTRAIT, DPI180, FILE, (1, 1), (100, 100), [0] * 4, 0, b"GIF89a")
