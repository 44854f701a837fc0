#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# Writes the seed inputs of fuzz_raster into raster-corpus/: a byte of
# choices (see check_raster_document in raster_properties.h), then a PWG
# raster file: "RaS2", and each page's header of 1796 bytes (big-endian
# fields) and its rows, coded as PWG codes them.
#   python3 tests/app/make_raster_corpus.py
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "raster-corpus")
os.makedirs(corpus, exist_ok=True)

A5, A4, POSTCARD, LETTER = range(4)
DPI180, DPI360, DPI360X180, DPI180X90 = 0, 4, 8, 12
WIDE_CARRIAGE = 16
SGRAY, K = 18, 3  # colour spaces
SRGB = 19


def header(width, height, bits, colour, dpi=(180, 180), colours=1):
    h = bytearray(1796)
    h[0:9] = b"PwgRaster"
    struct.pack_into(">II", h, 276, *dpi)
    struct.pack_into(">II", h, 352, width * 72 // dpi[0], height * 72 // dpi[1])
    bpp = bits * colours
    struct.pack_into(">IIIIIIII", h, 372, width, height, 0, bits, bpp, (width * bpp + 7) // 8, 0, colour)
    struct.pack_into(">I", h, 420, colours)
    return bytes(h)


def rows(width, height, bits, colours, row):
    # Each row once (repeat count 0), in runs: n < 128 repeats the next
    # pixel n + 1 times, n > 128 gives 257 - n pixels as they are.
    size = max(1, bits * colours // 8)
    out = b""
    for y in range(height):
        line = row(y)
        out += b"\0"
        at = 0
        while at < len(line):
            pixels = line[at:at + 128 * size]
            out += bytes([257 - len(pixels) // size]) + pixels if len(pixels) > size else b"\0" + pixels
            at += len(pixels)
    return out


def write(name, choice, pages):
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(bytes([choice]) + b"RaS2" + b"".join(pages))


def page(width, height, bits, colour, row, dpi=(180, 180), colours=1):
    return header(width, height, bits, colour, dpi, colours) + rows(width, height, bits, colours, row)


def band(width):  # a grey row: a black band across the middle
    return lambda y: bytes(0 if 4 <= y < 8 and width // 4 <= x < 3 * width // 4 else 255 for x in range(width))


write("grey-180", A5, [page(64, 16, 8, SGRAY, band(64))])
write("grey-two-pages-360", A4 | DPI360, [page(40, 12, 8, SGRAY, band(40), (360, 360))] * 2)
write("grey-360x180-wide", LETTER | DPI360X180 | WIDE_CARRIAGE, [page(48, 10, 8, SGRAY, band(48), (360, 180))])
write("ink-180x90", POSTCARD | DPI180X90, [page(32, 8, 8, K, lambda y: bytes(y * 30 for _ in range(32)), (180, 90))])
write("one-bit", A5, [page(64, 16, 1, K, lambda y: bytes([0xF0 if y % 2 else 0x0F]) * 8)])
write("one-bit-then-grey", A5, [page(16, 4, 1, K, lambda y: b"\xaa\x55"), page(16, 4, 8, SGRAY, band(16))])
write("colour", A5, [page(8, 2, 8, SRGB, lambda y: bytes(24), colours=3)])
write("cut-off", A5, [page(64, 16, 8, SGRAY, band(64))[:1796 + 20]])
write("no-raster", A5, [b"%PDF-1.4"])
# A page whose rows would take a gigabyte each, and no rows.
write("row-longer-than-any-paper", A5, [header(1 << 30, 4, 8, SGRAY)])
