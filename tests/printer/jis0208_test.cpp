// SPDX-License-Identifier: Apache-2.0
// JIS X 0208 and Unicode: the table holds what the C library decodes, and
// reads the same both ways.
#include "printer/jis0208.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

namespace kanaprint::printer {
namespace {

using kanaprint::tests::hex;
using kanaprint::tests::iconv_convert;

// The character of `text` in UTF-8, when it is exactly one.
char32_t only_character(const std::string& utf8) {
  const auto b = [&utf8](std::size_t i) { return static_cast<char32_t>(static_cast<std::uint8_t>(utf8[i])); };
  if (utf8.size() == 2 && (b(0) & 0xE0) == 0xC0) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (utf8.size() == 3 && (b(0) & 0xF0) == 0xE0) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return 0;
}

TEST(Jis0208, EveryCodeIsWhatTheCLibraryDecodesAndBack) {
  int defined = 0;
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      const auto r = static_cast<std::uint8_t>(row), c = static_cast<std::uint8_t>(cell);
      const std::string euc = {static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
      const std::string utf8 = iconv_convert("UTF-8", "EUC-JP", euc);
      const char32_t want = only_character(utf8);
      ASSERT_EQ(jis0208_character(r, c), want) << hex(euc);
      EXPECT_EQ(is_jis0208(r, c), want != 0);
      if (want == 0) continue;
      ++defined;
      EXPECT_EQ(jis0208_code(want), jis_code(r, c)) << hex(euc);
    }
  }
  EXPECT_EQ(defined, 6879);
}

TEST(Jis0208, CharactersOutsideTheSetHaveNoCode) {
  struct Case {
    char32_t c;
    JisCode want;
  };
  const Case kCases[] = {
      {U'〓', kGeta},       {U'〜', 0x2141},  // WAVE DASH, as JIS defines it
      {U'＼', 0x2140},      {U'−', 0x215D},   // MINUS SIGN
      {U'～', 0},           {U'①', 0},        // the Windows twins and the NEC row 13 are not in it
      {U'A', 0},            {U'\0', 0},       // single bytes are not
      {0xFFFF, 0},          {0x10000, 0},     {0x10FFFF, 0}, {0xFFFFFFFF, 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(jis0208_code(c.c), c.want) << std::hex << std::uint32_t{c.c};
  EXPECT_EQ(jis0208_character(0x20, 0x21), 0u);
  EXPECT_EQ(jis0208_character(0x30, 0x7F), 0u);
  EXPECT_EQ(jis0208_character(0x7F, 0x21), 0u);
}

}  // namespace
}  // namespace kanaprint::printer
