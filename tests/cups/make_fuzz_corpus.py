#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# Writes the seed inputs of fuzz_cups_filter into corpus/: a byte of
# choices and the length of the options text (see check_cups_filter in
# filter_properties.h), the options, then the print file.
#   python3 tests/cups/make_fuzz_corpus.py
import os

here = os.path.dirname(os.path.abspath(__file__))
examples = os.path.join(here, "..", "..", "examples")
corpus = os.path.join(here, "corpus")
os.makedirs(corpus, exist_ok=True)

PPD, PRINT_FILE = 1, 2
TWO_COPIES, NO_COPIES = 4, 12
GAIJI = 16


def sample(name):
    with open(os.path.join(examples, name), "rb") as f:
        return f.read()


def write(name, choices, options, text):
    options = options.encode()
    text = text if isinstance(text, bytes) else text.encode()
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(bytes([choices, len(options)]) + options + text)


write("sample-utf8", PPD, "", sample("sample.utf8.txt"))
write("sample-sjis-file-two-copies", PPD | PRINT_FILE | TWO_COPIES, "KanjiCode=SJIS", sample("sample.sjis.txt"))
write("sample-jis-no-ppd", 0, "PageSize=B5 cpi=12 lpi=8 KanjiFont=Gothic", sample("sample.jis.txt"))
write("sample-euc-page-length", PPD, "PageLength=True media=iso_a5_148x210mm", sample("sample.euc-jp.txt"))
write("every-option", PPD, "PageSize=Letter cpi=15 lpi=6 KanjiFont=Mincho PageLength=False KanjiCode=utf8 "
      "Gaiji=False page-left=36 page-right=72 page-ranges=2-3,5 landscape number-up=2", "一\f二\f三\f四\f五\f六\n")
write("page-ranges", PPD | TWO_COPIES, "page-ranges=1,3-4", "一\f二\f三\f四\f五\n")
write("gaiji", PPD | GAIJI, "", "髙橋様 山﨑様 \U0001F363\n")
# Values that try to write lines of their own, and values that are no choice.
write("line-ends-in-values", PPD, "cpi='1\nCRIT: x' KanjiCode=\"\rATTR: y\" PageSize=A4\x1b", "A\n")
write("bad-values", 0, "cpi=17 lpi=0 page-left=-1 page-right=1e400 page-ranges=0-,x PageSize=Custom.1x1 "
      "KanjiCode=Big5 copies=3", "A\n")
write("no-copies", PPD | NO_COPIES, "", "A\n")
write("empty-print-file", PPD | PRINT_FILE, "", b"")
write("empty-stdin", 0, "", b"")
write("utf16-bom", PPD, "", "\ufeff漢字\n".encode("utf-16-le"))
write("binary", PPD, "", bytes(range(256)) + bytes(128))
write("binary-named", PPD | GAIJI, "KanjiCode=EUC-JP", bytes(range(256)) + bytes(128))
