// SPDX-License-Identifier: Apache-2.0
// The JIS X 0208 table, generated from the C library's iconv by
// make-jis0208-table.sh so that nothing depends on the converter of the
// machine it runs on, and its inverse, built by the compiler from it, by
// code point and by the payload of three-byte UTF-8.
#include "printer/jis0208.h"

namespace kanaprint::printer {
namespace {

constexpr std::uint8_t kFirst = 0x21;  // the first byte (and cell) of the set
constexpr std::uint8_t kLast = 0x7E;
constexpr int kCells = kLast - kFirst + 1;

constexpr char16_t kJis0208[kCells][kCells] = {
#include "printer/jis0208_table.inc"
};

// Every character of the table gets its code; a character that two codes
// claimed would make the table no mapping in both directions, and stops the
// build here.
constexpr std::array<JisCode, 0x10000> invert() {
  std::array<JisCode, 0x10000> codes{};
  for (int row = 0; row < kCells; ++row) {
    for (int cell = 0; cell < kCells; ++cell) {
      const char16_t c = kJis0208[row][cell];
      if (c == 0) continue;
      if (codes[c] != 0) throw "a character with two JIS X 0208 codes";
      codes[c] = jis_code(static_cast<std::uint8_t>(kFirst + row), static_cast<std::uint8_t>(kFirst + cell));
    }
  }
  return codes;
}

constexpr std::array<JisCode, 0x10000> kCodes = invert();

// Payload bits b0..b3 are the lead byte's, b4..b9 the first continuation
// byte's, b10..b15 the second's: the code point is those of the lead on top.
constexpr std::array<std::uint16_t, 0x10000> by_payload() {
  std::array<std::uint16_t, 0x10000> euc{};
  for (std::uint32_t payload = 0; payload < 0x10000; ++payload) {
    const std::uint32_t c = (payload & 0x0F) << 12 | (payload >> 4 & 0x3F) << 6 | (payload >> 10);
    const JisCode code = c >= 0x800 ? kCodes[c] : 0;
    if (code != 0) euc[payload] = static_cast<std::uint16_t>((jis_cell(code) | 0x80) << 8 | (jis_row(code) | 0x80));
  }
  return euc;
}

}  // namespace

extern constexpr std::array<JisCode, 0x10000> kJisOfCharacter = kCodes;
extern constexpr std::array<std::uint16_t, 0x10000> kEucOfUtf8Payload = by_payload();

char32_t jis0208_character(std::uint8_t row, std::uint8_t cell) {
  if (row < kFirst || row > kLast || cell < kFirst || cell > kLast) return 0;
  return kJis0208[row - kFirst][cell - kFirst];
}

}  // namespace kanaprint::printer
