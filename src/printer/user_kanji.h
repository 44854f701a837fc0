// SPDX-License-Identifier: Apache-2.0
// The printer's user-defined kanji: the 94 codes of row 77 (77 21 to 77 7E),
// each printed in kanji mode with the 24 x 24 dot pattern that FS 2 last
// gave it. FS 2 sends the pattern as 24 columns from the left, each of
// three bytes from the top, the top dot of each byte its high bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kanaprint::printer {

inline constexpr std::uint8_t kUserKanjiRow = 0x77;
inline constexpr std::uint8_t kFirstUserKanjiCell = 0x21;
inline constexpr std::uint8_t kLastUserKanjiCell = 0x7E;
inline constexpr std::size_t kUserKanjiCount = kLastUserKanjiCell - kFirstUserKanjiCell + 1;

inline constexpr int kUserKanjiDots = 24;  // across and down, 1/180 inch apart
inline constexpr std::size_t kUserKanjiPatternBytes = kUserKanjiDots * kUserKanjiDots / 8;

// Where a pattern's baseline lies, in dots from its top, when it is shown
// beside the printer's own kanji: those fill the same 24 pins, and their
// typefaces keep 21 of the 24 dots above the baseline and 3 below it (the
// em box of a Japanese typeface is 0.88 em above the baseline and 0.12 em
// below).
inline constexpr int kUserKanjiBaseline = 21;

using UserKanjiPattern = std::array<std::uint8_t, kUserKanjiPatternBytes>;

constexpr bool is_user_kanji(std::uint8_t row, std::uint8_t cell) {
  return row == kUserKanjiRow && cell >= kFirstUserKanjiCell && cell <= kLastUserKanjiCell;
}

// The place of a user-area cell (21..7E) among the 94, from 0.
constexpr std::size_t user_kanji_index(std::uint8_t cell) {
  return static_cast<std::size_t>(cell - kFirstUserKanjiCell);
}
constexpr std::uint8_t user_kanji_cell(std::size_t index) {
  return static_cast<std::uint8_t>(kFirstUserKanjiCell + index);
}

// The byte and bit of the dot `column` across, `row` down (each from 0 at
// the top left): three bytes a column, eight rows a byte, the top row of
// each byte in its high bit.
constexpr std::size_t user_kanji_byte(int column, int row) {
  return static_cast<std::size_t>(3 * column + row / 8);
}
constexpr std::uint8_t user_kanji_bit(int row) { return static_cast<std::uint8_t>(0x80u >> (row % 8)); }

constexpr bool user_kanji_dot(std::span<const std::uint8_t, kUserKanjiPatternBytes> pattern, int column, int row) {
  return (pattern[user_kanji_byte(column, row)] & user_kanji_bit(row)) != 0;
}
constexpr void set_user_kanji_dot(std::span<std::uint8_t, kUserKanjiPatternBytes> pattern, int column, int row) {
  pattern[user_kanji_byte(column, row)] |= user_kanji_bit(row);
}

}  // namespace kanaprint::printer
