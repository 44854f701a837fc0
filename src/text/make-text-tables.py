#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# Writes the text path's generated tables into this folder:
#   decode_tables.inc        JIS X 0212 (the third set of EUC-JP and ISO-2022-JP-1,
#                            with the IBM extensions that EUC-JP-MS puts in its rows
#                            73 and 74) and the Windows extension rows of Shift_JIS
#                            (NEC row 13, the NEC-selected IBM rows 79..7C, the IBM
#                            rows 93..98), from the C library's iconv;
#   joyo_table.inc           the joyo kanji, the common kanji of Japanese text, from
#                            the Unihan database (kJoyoKanji);
#   substitution_table.inc   what a character the printer lacks is printed as, from
#                            the Unicode character database and the rows below;
#   composition_table.inc    kana followed by a combining voiced mark, as one kana.
# The printer's own characters are those of kanaprint: ASCII 20..7E, the yen
# sign as 5C, the half-width katakana, and JIS X 0208 as iconv's EUC-JP maps it.
#
#   python3 make-text-tables.py   (needs iconv and Debian's unicode-data)
import bz2
import os
import subprocess
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
UNIHAN = "/usr/share/unicode/Unihan_OtherMappings.txt.bz2"


def iconv_cells(charset, prefix, first_row_byte, rows):
    """The character of every cell of `rows` (JIS row numbers) as iconv decodes
    them from `charset`, each cell given as `prefix` + its bytes; 0 for none
    and for the private use area. Every cell is on a line of its own: iconv -c
    drops a byte it cannot map, so a line that does not hold exactly one
    character that no shorter part of the cell could give is no character."""
    rows = list(rows)
    data = b"".join(prefix + first_row_byte(row, cell) + b"\n" for row in rows for cell in range(0x21, 0x7F))
    words = subprocess.run(["iconv", "-c", "-f", charset, "-t", "UTF-32BE"], input=data,
                           capture_output=True).stdout
    values, line = [], []
    for i in range(0, len(words), 4):
        v = int.from_bytes(words[i:i + 4], "big")
        if v != 0x0A:
            line.append(v)
            continue
        one = line[0] if len(line) == 1 else 0
        if one < 0x80 or 0xE000 <= one <= 0xF8FF or 0xFF61 <= one <= 0xFF9F:
            one = 0
        values.append(one)
        line = []
    assert len(values) == 94 * len(rows), charset
    cells = {row: values[i * 94:(i + 1) * 94] for i, row in enumerate(rows)}
    if prefix:
        # A cell whose prefix was dropped reads as the two-byte set's character.
        two_byte = iconv_cells(charset, b"", first_row_byte, rows)
        for row in rows:
            cells[row] = [0 if v == w else v for v, w in zip(cells[row], two_byte[row])]
    return cells


def euc(row, cell):
    return bytes([row | 0x80, cell | 0x80])


def sjis(row, cell):
    # The Shift_JIS arithmetic of src/base/sjis.h, the other way round.
    lead = (row + 1) // 2 + (0x70 if row <= 0x5E else 0xB0)
    if row % 2:
        trail = cell + (0x1F if cell <= 0x5F else 0x20)
    else:
        trail = cell + 0x7E
    return bytes([lead, trail])


def write_rows(f, name, rows):
    f.write(f"constexpr ExtensionRow {name}[] = {{\n")
    for row, cells in rows.items():
        lines = [", ".join(f"0x{v:04X}" for v in cells[i:i + 12]) for i in range(0, 94, 12)]
        f.write(f"    {{0x{row:02X}, {{" + ",\n             ".join(lines) + "}},\n")
    f.write("};\n")


def printer_characters():
    chars = {chr(c) for c in range(0x20, 0x7F)} | {"\u00A5"}
    chars |= {chr(c) for c in range(0xFF61, 0xFFA0)}
    jis = iconv_cells("EUC-JP", b"", euc, range(0x21, 0x7F))
    for cells in jis.values():
        chars |= {chr(v) for v in cells if v}
    return chars


# Twins: characters that other systems give for a character of JIS X 0208.
EXACT = {
    0xFF5E: "\u301C",  # FULLWIDTH TILDE for WAVE DASH
    0x2225: "\u2016",  # PARALLEL TO for DOUBLE VERTICAL LINE
    0xFF0D: "\u2212",  # FULLWIDTH HYPHEN-MINUS for MINUS SIGN
    0xFFE0: "\u00A2",  # FULLWIDTH CENT SIGN
    0xFFE1: "\u00A3",  # FULLWIDTH POUND SIGN
    0xFFE2: "\u00AC",  # FULLWIDTH NOT SIGN
    0x2014: "\u2015",  # EM DASH for HORIZONTAL BAR
    0x203E: "\uFFE3",  # OVERLINE for FULLWIDTH MACRON
}

# Stand-ins where Unicode's compatibility forms give none, or a poorer one.
LIKE = {
    0x2116: "No.",  # NUMERO SIGN
    0x00A9: "(C)", 0x00AE: "(R)",
    0x3099: "\u309B", 0x309A: "\u309C",  # combining voiced marks left alone
    0x2211: "\u03A3", 0x221F: "\u2220", 0x22BF: "\u25B3", 0x222E: "\u222B",
    0x2028: "\n", 0x2029: "\n",  # line and paragraph separators
    0x00A6: "\uFF5C", 0xFFE4: "\uFF5C",  # broken bars
    0x00AB: "\u226A", 0x00BB: "\u226B",
    0x301D: "\u201C", 0x301E: "\u201D", 0x301F: "\u201D",
    0x00B7: "\u30FB", 0x2022: "\u30FB", 0x2219: "\u30FB",
    0x2013: "-", 0x2044: "/", 0x201A: ",", 0x201E: "\u201D",
    0x00DF: "ss", 0x00E6: "ae", 0x00C6: "AE", 0x0153: "oe", 0x0152: "OE",
    0x00F8: "o", 0x00D8: "O", 0x0111: "d", 0x0110: "D", 0x0142: "l", 0x0141: "L",
    0x0131: "i", 0x00FE: "th", 0x00DE: "TH", 0x00F0: "d",
}
for n in range(1, 21):
    LIKE[0x2460 + n - 1] = f"({n})"  # CIRCLED DIGIT ONE ..
for n in range(21, 36):
    LIKE[0x3251 + n - 21] = f"({n})"
for n in range(36, 51):
    LIKE[0x32B1 + n - 36] = f"({n})"
LIKE[0x24EA] = "(0)"


def substitutions(printable):
    by_nfd = {unicodedata.normalize("NFD", c): c for c in printable if len(c) == 1}
    rows = {}

    def resolve(text):
        out = ""
        for ch in text:
            if ch in printable:
                out += ch
            elif ord(ch) in rows and rows[ord(ch)][0] != "drop":
                out += rows[ord(ch)][1]
            else:
                return None
        return out

    # Invisible format characters, variation selectors: dropped unseen.
    for cp in range(0x110000):
        c = chr(cp)
        if c in printable:
            continue
        cat = unicodedata.category(c)
        if cat == "Cf" or 0xFE00 <= cp <= 0xFE0F or 0xE0100 <= cp <= 0xE01EF or cp == 0x034F:
            rows[cp] = ("drop", "")
    for cp, to in EXACT.items():
        rows[cp] = ("exact", to)
    for cp in range(0x110000):
        c = chr(cp)
        if c in printable or cp in rows or unicodedata.category(c) in ("Cs", "Co", "Cn", "Cc"):
            continue
        twin = by_nfd.get(unicodedata.normalize("NFD", c))
        if twin is not None:
            rows[cp] = ("exact", twin)
    for cp, to in LIKE.items():
        rows[cp] = ("like", to)
    for cp in range(0x110000):
        c = chr(cp)
        if c in printable or cp in rows or unicodedata.category(c) in ("Cs", "Co", "Cn", "Cc"):
            continue
        if unicodedata.category(c) in ("Mn", "Me"):
            rows[cp] = ("like", "")  # a combining mark: the letter it sits on stays
            continue
        to = resolve(unicodedata.normalize("NFKC", c))
        if to is None:
            base = "".join(ch for ch in unicodedata.normalize("NFKD", c)
                           if unicodedata.category(ch) not in ("Mn", "Me"))
            to = resolve(base) if base != c else None
        if to:
            rows[cp] = ("like", to)
    return rows


def c_string(text):
    out = ""
    for ch in text:
        if ch == "\n":
            out += "\\n"
        elif ch in '"\\':
            out += "\\" + ch
        elif 0x20 <= ord(ch) < 0x7F:
            out += ch
        else:
            out += f"\\u{ord(ch):04X}"
    return 'U"' + out + '"'


def main():
    head = "// Generated by make-text-tables.py; do not edit.\n"
    with open(os.path.join(HERE, "decode_tables.inc"), "w") as f:
        f.write(head)
        f.write("// JIS X 0212 rows 22..6D (EUC-JP) and 73..74 (EUC-JP-MS), cells 21..7E.\n")
        jis0212 = iconv_cells("EUC-JP", b"\x8f", euc, range(0x22, 0x6E))
        jis0212.update(iconv_cells("EUC-JP-MS", b"\x8f", euc, range(0x73, 0x75)))
        write_rows(f, "kJis0212Rows", jis0212)
        f.write("// The rows of Shift_JIS beyond JIS X 0208 (CP932), by the rows the\n"
                "// Shift_JIS arithmetic gives them.\n")
        rows = list(range(0x2D, 0x2E)) + list(range(0x79, 0x7D)) + list(range(0x93, 0x99))
        write_rows(f, "kWindowsRows", iconv_cells("CP932", b"", sjis, rows))

    joyo = []
    for line in bz2.open(UNIHAN, "rt"):
        fields = line.rstrip("\n").split("\t")
        if len(fields) == 3 and fields[1] == "kJoyoKanji":
            cp = int(fields[0][2:], 16)
            if cp <= 0xFFFF:
                joyo.append(cp)
    joyo.sort()
    with open(os.path.join(HERE, "joyo_table.inc"), "w") as f:
        f.write(head + f"// The {len(joyo)} joyo kanji of the Basic Multilingual Plane, in order.\n")
        for i in range(0, len(joyo), 12):
            f.write("    " + ", ".join(f"0x{c:04X}" for c in joyo[i:i + 12]) + ",\n")

    printable = printer_characters()
    rows = substitutions(printable)
    kinds = {"drop": "kDrop", "exact": "kExact", "like": "kLike"}
    compositions = []
    for c in sorted(printable):
        for mark in ("\u3099", "\u309A"):
            composed = unicodedata.normalize("NFC", c + mark)
            if len(c) == 1 and len(composed) == 1 and composed in printable:
                compositions.append((ord(c), ord(mark), ord(composed)))
    with open(os.path.join(HERE, "substitution_table.inc"), "w") as f:
        f.write(head + f"// Unicode {unicodedata.unidata_version}: {len(rows)} rows by code point.\n")
        for cp in sorted(rows):
            kind, to = rows[cp]
            name = unicodedata.name(chr(cp), f"U+{cp:04X}")
            f.write(f"    {{0x{cp:04X}, Substitution::{kinds[kind]}, {c_string(to)}}},  // {name}\n")
    with open(os.path.join(HERE, "composition_table.inc"), "w") as f:
        f.write(head + "// Kana and a combining voiced or semi-voiced mark that the printer holds as one.\n")
        for base, mark, composed in compositions:
            f.write(f"    {{0x{base:04X}, 0x{mark:04X}, 0x{composed:04X}}},  // {unicodedata.name(chr(composed))}\n")


main()
