// SPDX-License-Identifier: Apache-2.0
// The international character sets of ESC R and the katakana half of the
// single-byte table.
#include "printer/characters.h"

namespace kanaprint::printer {
namespace {

// Turns single bytes into Unicode characters under a chosen international set, and encodes
// characters as UTF-8. These twelve byte values are the ones whose character depends on the set,
// listed in the order of each set's varied array, so the index of a match picks the replacement.
// The two orders must therefore stay in step.
constexpr std::uint8_t kVariedAt[12] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D,
                                        0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

// In the order of their numbers; 64 is the legal set.
constexpr CharacterSet kCharacterSets[] = {
    {0, "USA", {U'#', U'$', U'@', U'[', U'\\', U']', U'^', U'`', U'{', U'|', U'}', U'~'}},
    {1, "France", {U'#', U'$', U'à', U'°', U'ç', U'§', U'^', U'`', U'é', U'ù', U'è', U'¨'}},
    {2, "Germany", {U'#', U'$', U'§', U'Ä', U'Ö', U'Ü', U'^', U'`', U'ä', U'ö', U'ü', U'ß'}},
    {3, "UK", {U'£', U'$', U'@', U'[', U'\\', U']', U'^', U'`', U'{', U'|', U'}', U'~'}},
    {4, "Denmark I", {U'#', U'$', U'@', U'Æ', U'Ø', U'Å', U'^', U'`', U'æ', U'ø', U'å', U'~'}},
    {5, "Sweden", {U'#', U'¤', U'É', U'Ä', U'Ö', U'Å', U'Ü', U'é', U'ä', U'ö', U'å', U'ü'}},
    {6, "Italy", {U'#', U'$', U'@', U'°', U'\\', U'é', U'^', U'ù', U'à', U'ò', U'è', U'ì'}},
    {7, "Spain I", {U'₧', U'$', U'@', U'¡', U'Ñ', U'¿', U'^', U'`', U'¨', U'ñ', U'}', U'~'}},
    {8, "Japan", {U'#', U'$', U'@', U'[', U'¥', U']', U'^', U'`', U'{', U'|', U'}', U'~'}},
    {9, "Norway", {U'#', U'¤', U'É', U'Æ', U'Ø', U'Å', U'Ü', U'é', U'æ', U'ø', U'å', U'ü'}},
    {10, "Denmark II", {U'#', U'$', U'É', U'Æ', U'Ø', U'Å', U'Ü', U'é', U'æ', U'ø', U'å', U'ü'}},
    {11, "Spain II", {U'#', U'$', U'á', U'¡', U'Ñ', U'¿', U'é', U'`', U'í', U'ñ', U'ó', U'ú'}},
    {12, "Latin America", {U'#', U'$', U'á', U'¡', U'Ñ', U'¿', U'é', U'ü', U'í', U'ñ', U'ó', U'ú'}},
    {13, "Korea", {U'#', U'$', U'@', U'[', U'₩', U']', U'^', U'`', U'{', U'|', U'}', U'~'}},
    {64, "Legal", {U'#', U'$', U'§', U'°', U'\'', U'"', U'¶', U'`', U'©', U'®', U'†', U'™'}},
};

// JIS X 0201 katakana A1..DF are U+FF61..U+FF9F, in the same order.
constexpr std::uint8_t kKatakanaFirst = 0xA1;
constexpr std::uint8_t kKatakanaLast = 0xDF;
constexpr char32_t kHalfWidthIdeographicFullStop = 0xFF61;

}  // namespace

// The set numbers jump from 13 to 64, so the row is searched for by number and not indexed. An
// unlisted number gives nullptr, which a caller must rule out before passing a set on by
// reference.
const CharacterSet* find_character_set(std::uint8_t number) {
  for (const CharacterSet& set : kCharacterSets) {
    if (set.number == number) return &set;
  }
  return nullptr;
}

char32_t single_byte_character(std::uint8_t b, const CharacterSet& set) {
  if (b >= 0x20 && b <= 0x7E) {
    // Under the Japan set 0x5C matches at index 4 and becomes the yen sign, while 0x41 matches
    // nothing and stays A.
    for (int i = 0; i < 12; ++i) {
      if (kVariedAt[i] == b) return set.varied[i];
    }
    return b;
  }
  if (b >= kKatakanaFirst && b <= kKatakanaLast) {
    // Byte 0xB1 lies 16 past the first katakana and so gives U+FF71.
    return kHalfWidthIdeographicFullStop + (b - kKatakanaFirst);
  }
  return 0;
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values past the last code point have no UTF-8 form; the replacement character
  // goes out instead, through the three-byte branch.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  const auto put = [&out](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+FF71, for example, is written as EF BD B1.
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

}  // namespace kanaprint::printer
