#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# Writes the seed inputs of fuzz_text into corpus/text: four bytes of
# settings (see check_text_job in text_properties.h), then the text.
#   python3 tests/text/make_text_corpus.py
import os

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "corpus", "text")
os.makedirs(corpus, exist_ok=True)

# The first byte: 0 the encoding told from the text, else one named.
TOLD, UTF8, EUC, SJIS, JIS, UTF16BE, UTF16LE, UTF32BE, UTF32LE, LATIN1 = range(10)
CODECS = {UTF8: "utf-8", EUC: "euc_jp", SJIS: "cp932", JIS: "iso2022_jp_ext", UTF16BE: "utf-16-be",
          UTF16LE: "utf-16-le", UTF32BE: "utf-32-be", UTF32LE: "utf-32-le", LATIN1: "latin-1"}
# The second: pitch, line spacing, page length, typeface, copies, pages.
CPI12, CPI15, LPI8, PAGE_LENGTH, GOTHIC, TWO_COPIES, PAGES_2_3 = 1, 2, 4, 8, 16, 32, 64
# The third: the paper.
A4, B5, POSTCARD, LETTER, TINY, SMALL = range(6)

LETTER_TEXT = ("拝啓　時下ますますご清栄のこととお慶び申し上げます。\n"
               "請求書　No. 2024-001\t金額：￥12,345\n"
               "株式会社かなプリント　ｶﾅﾌﾟﾘﾝﾄ\n\f二ページ目\r\n")


def write(name, encoding, flags, paper, text, codec=None, cut=7):
    data = text if isinstance(text, bytes) else text.encode(codec or CODECS.get(encoding, "utf-8"))
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(bytes([encoding, flags, paper, cut]) + data)


for encoding, codec in CODECS.items():
    if encoding == LATIN1:
        continue
    name = codec.replace("_", "-")
    write("letter-named-" + name, encoding, 0, A4, LETTER_TEXT)
    write("letter-told-" + name, TOLD, CPI12, B5, LETTER_TEXT, codec)
write("letter-told-utf16-bom", TOLD, 0, A4, "\ufeff" + LETTER_TEXT, "utf-16-le")
write("letter-told-utf32-bom", TOLD, 0, A4, "\ufeff" + LETTER_TEXT, "utf-32-be")
write("latin1", LATIN1, 0, LETTER, "Grüße, café ± naïve ©\n")
write("latin1-told", TOLD, 0, LETTER, "Gr\xfc\xdfe, caf\xe9\n".encode("latin-1"))
# Characters the printer lacks: stand-ins, the geta mark, combining marks.
write("stand-ins", UTF8, 0, A4, "①②③㈱㌔ é ｶﾞ か\u3099 は\u309a 髙﨑 \U0001F363 \u200b〜～\\¥\n")
write("controls", UTF8, 0, A4, "A\x00B\x07C\x1bD\x7f\u0085E\tF\vG\r\nH\f\f\fI\n\n\n")
# Small papers fill their pages in a few lines; long lines wrap.
write("tiny-paper-wraps", TOLD, CPI15 | LPI8, TINY, ("あいうえおかきくけこ" * 6 + "\n") * 8, "euc_jp")
write("small-paper-page-length-copies", SJIS, PAGE_LENGTH | TWO_COPIES, SMALL, ("漢字 kanji\n" * 30))
write("postcard-gothic-pages", UTF8, GOTHIC | PAGES_2_3, POSTCARD, ("一行\n" * 40 + "\f") * 3)
write("jis-designations", JIS, 0, A4,
      b"\x1b$B0!\x1b(BA\x1b(J\\~\x1b(I12\x1b(B\x1b$@0!\x1b$(D\x22\x2f\x1b(B\x0e12\x0f\n")
write("jis-torn", TOLD, 0, A4, b"A\x1b$B0!0\n\x1b$")
write("euc-third-set-and-torn", EUC, 0, A4, b"\x8f\xa2\xaf\x8e\xb1\xb0\xa1\xb0\n\xa1")
write("sjis-torn-and-user-area", SJIS, 0, A4, b"\x88\x9f\x88\n\xf0\x40\x87\x40\xfa\x40\x82")
write("utf8-invalid", UTF8, 0, A4, b"\xe4\xb8\x80\xe4\xb8\n\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xff")
write("utf16-odd", UTF16LE, 0, A4, b"A\x00\x00\xd8B\x00\x3d\xd8\x63\xdf\x0a")
write("binary", TOLD, 0, A4, bytes(range(256)) + bytes(64))
write("empty", TOLD, 0, A4, b"")
write("blank", TOLD, 0, A4, b"   \n\n\f\n\t\n")
