// SPDX-License-Identifier: Apache-2.0
// UTF-8 decoding by the table of well-formed byte sequences: a lead byte
// fixes the length and the range of the second byte; every further byte is
// 80..BF. The second-byte ranges refuse overlong forms, surrogates and code
// points above 10FFFF.
#include "text/utf8.h"

namespace kanaprint::text {
namespace {

struct Utf8Lead {
  std::uint8_t first, last;              // lead bytes of the row
  std::uint8_t length;                   // bytes of the character
  std::uint8_t second_min, second_max;   // what the second byte may be
};

constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},  // U+0080..U+07FF
    {0xE0, 0xE0, 3, 0xA0, 0xBF},  // U+0800..U+0FFF, no overlong form
    {0xE1, 0xEC, 3, 0x80, 0xBF},  // U+1000..U+CFFF
    {0xED, 0xED, 3, 0x80, 0x9F},  // U+D000..U+D7FF, no surrogate
    {0xEE, 0xEF, 3, 0x80, 0xBF},  // U+E000..U+FFFF
    {0xF0, 0xF0, 4, 0x90, 0xBF},  // U+10000..U+3FFFF, no overlong form
    {0xF1, 0xF3, 4, 0x80, 0xBF},  // U+40000..U+FFFFF
    {0xF4, 0xF4, 4, 0x80, 0x8F},  // U+100000..U+10FFFF
};

}  // namespace

Utf8Step utf8_step(std::span<const std::uint8_t> text) {
  const std::uint8_t lead = text[0];
  if (lead < 0x80) return {1, true, false};
  for (const Utf8Lead& row : kUtf8Leads) {
    if (lead < row.first || lead > row.last) continue;
    std::size_t n = 1;
    for (; n < row.length; ++n) {
      if (n == text.size()) return {n, false, true};
      const std::uint8_t b = text[n];
      const bool fits = n == 1 ? b >= row.second_min && b <= row.second_max : b >= 0x80 && b <= 0xBF;
      if (!fits) return {n, false, false};
    }
    return {n, true, false};
  }
  return {1, false, false};  // a continuation byte, C0, C1 or F5..FF
}

char32_t utf8_value(std::span<const std::uint8_t> character) {
  static constexpr std::uint8_t kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = character[0] & kLeadBits[character.size() - 1];
  for (std::size_t i = 1; i < character.size(); ++i) c = c << 6 | (character[i] & 0x3Fu);
  return c;
}

}  // namespace kanaprint::text
