// SPDX-License-Identifier: Apache-2.0
// The printer's single-byte characters: ASCII with the national variants of
// the international character sets (ESC R), and half-width katakana.
#pragma once

#include <cstdint>
#include <string>

namespace kanaprint::printer {

// One international character set: the characters it puts at the twelve
// ASCII positions that vary, 23 24 40 5B 5C 5D 5E 60 7B 7C 7D 7E.
struct CharacterSet {
  std::uint8_t number;  // the parameter of ESC R
  const char* name;
  char32_t varied[12];
};

inline constexpr std::uint8_t kJapan = 8;  // ESC R 8: 5C is the yen sign

// The set selected by ESC R `number`, or nullptr when there is none.
const CharacterSet* find_character_set(std::uint8_t number);

// What the single byte `b` prints under `set`: ASCII 20..7E with the set's
// variants, half-width katakana for A1..DF, and 0 for any other byte.
char32_t single_byte_character(std::uint8_t b, const CharacterSet& set);

// Appends `c` to `out` in UTF-8; a value that is no character appends U+FFFD.
void append_utf8(std::string& out, char32_t c);

}  // namespace kanaprint::printer
