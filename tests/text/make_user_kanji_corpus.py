#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# Writes the seed inputs of fuzz_user_kanji into corpus/user_kanji: a
# settings byte (see check_user_kanji_job in user_kanji_replay.h), then
# UTF-16LE text.
#   python3 tests/text/make_user_kanji_corpus.py
import os
import random

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "corpus", "user_kanji")
os.makedirs(corpus, exist_ok=True)

A4, A3, B5, POSTCARD = 0, 1, 2, 3
TWO_COPIES, LACKS_SOME = 4, 8
PITCH_12, PITCH_15 = 0x10, 0x20


def write(name, settings, text):
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(bytes([settings]) + text.encode("utf-16-le"))


def many(seed, lines, longest):
    # Characters the printer lacks among kanji, kana, spaces and tabs.
    rng = random.Random(seed)
    pool = [chr(0x3400 + 3 * i) for i in range(200)]
    out = []
    for _ in range(lines):
        line = ""
        for _ in range(rng.randrange(longest)):
            pick = rng.randrange(10)
            line += rng.choice(pool) if pick < 5 else "亜か x\t"[pick - 5]
        out.append(line)
    return "\n".join(out) + "\n"


write("names", A4, "髙橋様\n山﨑様\n①②③\n㈱かなプリント\n髙橋\U0001F363\n")
write("names-twelve-pitch-two-copies", A4 | TWO_COPIES | PITCH_12, "髙橋 ＠ 山﨑\f①\r②\r\n")
write("two-hundred", A4, many(1, 200, 70))
write("wide-lines", A3 | PITCH_15, many(2, 100, 250))
write("small-paper-lacking", POSTCARD | LACKS_SOME | TWO_COPIES, many(3, 60, 40))
write("long-held-line", B5, "A" + "\t" * 20000 + "髙﨑\n" + "①" * 100)
