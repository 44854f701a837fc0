// SPDX-License-Identifier: Apache-2.0
// JIS X 0208, the printer's kanji set, and Unicode: the character of each
// code and the code of each character, both from one generated table.
#pragma once

#include <array>
#include <cstdint>

namespace kanaprint::printer {

// A JIS X 0208 code: the row byte in the high half, the cell byte in the low
// half, each 21..7E. 0 is no code.
using JisCode = std::uint16_t;

constexpr JisCode jis_code(std::uint8_t row, std::uint8_t cell) {
  return static_cast<JisCode>(row << 8 | cell);
}
constexpr std::uint8_t jis_row(JisCode code) { return static_cast<std::uint8_t>(code >> 8); }
constexpr std::uint8_t jis_cell(JisCode code) { return static_cast<std::uint8_t>(code & 0xFF); }

// 〓, the geta mark: what the printer is given for a character it lacks.
inline constexpr JisCode kGeta = 0x222E;

// The character of the JIS code `row` `cell` (each byte 21..7E), or 0 when
// a byte is out of that range or the code has no character.
char32_t jis0208_character(std::uint8_t row, std::uint8_t cell);

// Whether `row` `cell` is a character of JIS X 0208.
inline bool is_jis0208(std::uint8_t row, std::uint8_t cell) { return jis0208_character(row, cell) != 0; }

// The code of every character of the Basic Multilingual Plane (0: none),
// the table above read the other way.
extern const std::array<JisCode, 0x10000> kJisOfCharacter;

// The JIS X 0208 code of `c`, or 0 when the set has no such character.
inline JisCode jis0208_code(char32_t c) { return c < kJisOfCharacter.size() ? kJisOfCharacter[c] : 0; }

// The same table read the way three-byte UTF-8 text reaches it, for text
// that streams: indexed by the sequence's sixteen payload bits as they lie
// in its bytes (the lead byte's low four bits, then each continuation
// byte's low six, from bit 0 up), the EUC-JP pair of the character as a
// word whose low byte comes first, or 0 where the character has no code or
// is below U+0800 (an overlong form).
extern const std::array<std::uint16_t, 0x10000> kEucOfUtf8Payload;

// The payload of a three-byte sequence, from its bytes as a little-endian
// word (a fourth byte above them is left out).
constexpr std::uint32_t utf8_payload(std::uint32_t bytes) {
  return (bytes & 0x0F) | (bytes >> 4 & 0x3F0) | (bytes >> 6 & 0xFC00);
}

}  // namespace kanaprint::printer
