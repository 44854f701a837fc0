// SPDX-License-Identifier: Apache-2.0
// The defined codes of JIS X 0208, as runs of consecutive codes. A run may
// span whole rows (30 21 to 4F 53): cells outside 21..7E are refused before
// the runs are consulted.
#include "cups/jis0208.h"

#include <cstdint>

namespace kanaprint {
namespace {

struct CodeRun {
  std::uint16_t first;  // row byte << 8 | cell byte
  std::uint16_t last;
};

constexpr CodeRun kJis0208Runs[] = {
    {0x2121, 0x217E},  // row 1: punctuation and symbols
    {0x2221, 0x222E},  // row 2: symbols
    {0x223A, 0x2241},
    {0x224A, 0x2250},
    {0x225C, 0x226A},
    {0x2272, 0x2279},
    {0x227E, 0x227E},
    {0x2330, 0x2339},  // row 3: digits
    {0x2341, 0x235A},  //        capital letters
    {0x2361, 0x237A},  //        small letters
    {0x2421, 0x2473},  // row 4: hiragana
    {0x2521, 0x2576},  // row 5: katakana
    {0x2621, 0x2638},  // row 6: Greek
    {0x2641, 0x2658},
    {0x2721, 0x2741},  // row 7: Cyrillic
    {0x2751, 0x2771},
    {0x2821, 0x2840},  // row 8: box drawing
    {0x3021, 0x4F53},  // rows 16 to 47: level 1 kanji
    {0x5021, 0x7426},  // rows 48 to 84: level 2 kanji
};

}  // namespace

bool is_jis0208(std::uint8_t row, std::uint8_t cell) {
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return false;
  const auto code = static_cast<std::uint16_t>(row << 8 | cell);
  for (const CodeRun& run : kJis0208Runs)
    if (code >= run.first && code <= run.last) return true;
  return false;
}

}  // namespace kanaprint
