// SPDX-License-Identifier: Apache-2.0
// JIS conversion of single lines, as tables of hex bytes.
#include "body/to_jis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace kanaprint {
namespace {

using tests::hex;
using tests::unhex;

struct Case {
  const char* name;
  int code;
  const char* in;
  const char* want;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // EUC-JP
    {"EucKanjiRun", 0, "41 B0 A1 0A", "41 1B 24 42 30 21 1B 28 4A 0A"},
    {"EucKatakanaRun", 0, "8E B1 41", "1B 28 49 B1 1B 28 4A 41"},
    {"EucJisX0212Vanishes", 0, "8F A2 AF 41", "41"},
    {"EucKanjiStraightToKatakana", 0, "B0 A1 8E B1", "1B 24 42 30 21 1B 28 49 B1"},
    {"EucTornLeadBeforeLineFeedIsDropped", 0, "B0 0A", "0A"},
    {"EucSs3SkipStopsAtLineFeed", 0, "41 8F 0A", "41 0A"},
    {"EucSs3SkipStopsAtLineFeedAfterOne", 0, "41 8F A2 0A", "41 0A"},
    {"EucLeadLastOfLineIsDropped", 0, "41 B0", "41"},
    {"EucSs2TakesTheLineFeed", 0, "8E 0A", "1B 28 49 0A"},
    {"EucSingleBytesAroundTheRanges", 0, "00 8D 90 A0 FF", "00 8D 90 A0 FF"},
    {"EucPairMakingLineFeedIsDropped", 0, "B0 8A 41 0A", "41 0A"},   // 8A & 7F is 0A
    {"EucPairMakingEscIsDropped", 0, "B0 9B B0 A1 0A", "1B 24 42 30 21 1B 28 4A 0A"},
    // Shift_JIS
    {"SjisKanji", 1, "88 9F 0A", "1B 24 42 30 21 1B 28 4A 0A"},
    {"SjisKatakanaLetter", 1, "83 41", "1B 24 42 25 22"},
    {"SjisEvenRow", 1, "88 A0", "1B 24 42 30 22"},   // trail 9E..FC: the even JIS row
    {"SjisHighLead", 1, "E0 40", "1B 24 42 5F 21"},
    {"SjisTornLeadBeforeLineFeedIsDropped", 1, "88 0A", "0A"},
    {"SjisLeadLastOfLineIsDropped", 1, "41 88", "41"},
    {"SjisHalfWidthKatakanaKept", 1, "B1", "B1"},
    {"SjisTrailMakingEscIsAByteOfItsOwn", 1, "81 3A 41 0A", "3A 41 0A"},  // trail 3A gives 1B
    {"SjisTrailMakingLineFeedIsAByteOfItsOwn", 1, "88 29 0A", "29 0A"},   // trail 29 gives 0A
    // JIS
    {"JisCopied", 2, "1B 24 42 30 21 1B 28 42 0A", "1B 24 42 30 21 1B 28 42 0A"},
    // Unknown code
    {"UnknownCodeWritesNothing", 3, "41 B0 A1 0A", ""},
};

class ToJisTest : public ::testing::TestWithParam<Case> {};

TEST_P(ToJisTest, Converts) {
  const Case& c = GetParam();
  const std::string in = unhex(c.in);
  std::vector<std::uint8_t> dst(JisConverter::bound(in.size()));
  const std::span src(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
  const std::size_t n = to_jis(c.code, dst, src);
  EXPECT_EQ(hex({reinterpret_cast<const char*>(dst.data()), n}), hex(unhex(c.want)));
}

// A line cut into pieces of one byte converts to the same bytes.
TEST_P(ToJisTest, ConvertsInPieces) {
  const Case& c = GetParam();
  const std::string in = unhex(c.in);
  JisConverter converter(c.code);
  std::string out;
  for (const char ch : in) {
    std::uint8_t dst[JisConverter::bound(1)];
    const auto b = static_cast<std::uint8_t>(ch);
    const std::size_t n = converter.convert({&b, 1}, dst);
    out.append(reinterpret_cast<const char*>(dst), n);
  }
  converter.end_line();
  EXPECT_EQ(hex(out), hex(unhex(c.want)));
}

INSTANTIATE_TEST_SUITE_P(Table, ToJisTest, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Every valid two-byte Shift_JIS character maps to the JIS pair that EUC-JP
// carries with its high bits set: the arithmetic checked over the whole
// code space against the EUC-JP path.
TEST(ToJisSjis, AgreesWithEucOverTheCodeSpace) {
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      // JIS to Shift_JIS, the inverse of the conversion under test.
      const int lead = (row - 0x21) / 2 + (row <= 0x5E ? 0x81 : 0xC1);
      int trail = (row % 2 == 1) ? cell + 0x1F : cell + 0x7E;
      if ((row % 2 == 1) && trail >= 0x7F) ++trail;
      const std::uint8_t sjis[] = {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
      std::uint8_t dst[JisConverter::bound(2)];
      const std::size_t n = to_jis(1, dst, sjis);
      ASSERT_EQ(n, 5u) << std::hex << row << " " << cell;
      EXPECT_EQ(dst[3], row);
      EXPECT_EQ(dst[4], cell);
    }
  }
}

}  // namespace
}  // namespace kanaprint
