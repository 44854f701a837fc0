// SPDX-License-Identifier: Apache-2.0
// User-defined kanji in the printer's model: where each dot of an FS 2
// pattern lies, and which pattern a user-area code in kanji mode prints
// with as a stream defines, redefines and clears them.
#include "printer/user_kanji.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "printer/page_layout.h"

namespace kanaprint::printer {
namespace {

struct Dot {
  int column, row;
  std::size_t byte;
  std::uint8_t bit;
};

const Dot kDots[] = {
    {0, 0, 0, 0x80},    // the top left dot: the first byte's high bit
    {0, 7, 0, 0x01},
    {0, 8, 1, 0x80},    // the column's second byte
    {0, 23, 2, 0x01},   // its bottom dot
    {1, 0, 3, 0x80},    // the next column
    {23, 23, 71, 0x01}, // the bottom right dot: the last byte's low bit
};

TEST(UserKanjiPattern, ColumnsOfThreeBytesTopDotHighBit) {
  for (const Dot& d : kDots) {
    UserKanjiPattern pattern{};
    set_user_kanji_dot(pattern, d.column, d.row);
    UserKanjiPattern want{};
    want[d.byte] = d.bit;
    EXPECT_EQ(pattern, want) << "dot " << d.column << "," << d.row;
    EXPECT_TRUE(user_kanji_dot(pattern, d.column, d.row));
  }
}

// FS 2 77 `cell` with a pattern whose every byte is `fill`.
std::string define(std::uint8_t row, std::uint8_t cell, char fill) {
  return std::string("\x1C\x32") + static_cast<char>(row) + static_cast<char>(cell) + std::string(72, fill);
}
const std::string kKanjiOn = "\x1C\x26";   // FS &
const std::string kKanjiOff = "\x1C\x2E";  // FS .
const std::string kInitialise = "\x1B\x40";

// What each character of a stream is drawn with: "K" a JIS X 0208 kanji,
// "?" a box, "a" a single-byte character, or the fill byte of its
// pattern in hex.
class Drawn final : public PageSink {
 public:
  void character(const PlacedCharacter& placed) override {
    if (!text.empty()) text += ' ';
    if (placed.pattern != nullptr) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", (*placed.pattern)[0]);
      text += hex;
      EXPECT_EQ(placed.width, 72) << "a user kanji is two columns wide";
    } else {
      text += placed.character == 0 ? "?" : placed.width == 72 ? "K" : "a";
    }
  }
  bool end_page(const PageFrame&) override { return true; }
  std::string text;
};

struct Case {
  const char* name;
  std::string stream;
  const char* drawn;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"DefinedCodeHasItsPattern", define(0x77, 0x21, '\x11') + kKanjiOn + "\x30\x21\x77\x21" + kKanjiOff, "K 11"},
    {"EveryCellOfTheArea", define(0x77, 0x7E, '\x22') + kKanjiOn + "\x77\x7E\x77\x21" + kKanjiOff, "22 ?"},
    {"RedefinitionReplaces",
     define(0x77, 0x30, '\x11') + kKanjiOn + "\x77\x30" + kKanjiOff + define(0x77, 0x30, '\x33') + kKanjiOn +
         "\x77\x30",
     "11 33"},
    {"InitialiseClears", define(0x77, 0x21, '\x11') + kInitialise + kKanjiOn + "\x77\x21", "?"},
    {"OutsideKanjiModeItIsText", define(0x77, 0x21, '\x11') + "\x77\x21", "a a"},
    {"DefinitionInKanjiMode", kKanjiOn + define(0x77, 0x21, '\x44') + "\x77\x21", "44"},
    {"OtherRowsAreNotDefined", define(0x78, 0x21, '\x11') + kKanjiOn + "\x78\x21\x77\x21", "? ?"},
    {"CellPastTheAreaIsNotDefined", define(0x77, 0x7F, '\x11') + kKanjiOn + "\x77\x21", "?"},
};

class UserKanjiCase : public ::testing::TestWithParam<Case> {};

TEST_P(UserKanjiCase, DrawnWithTheLastPatternDefined) {
  const Case& c = GetParam();
  Drawn drawn;
  const std::vector<std::uint8_t> bytes(c.stream.begin(), c.stream.end());
  lay_out_pages(bytes, {2976, 4209}, drawn);
  EXPECT_EQ(drawn.text, c.drawn);
}

INSTANTIATE_TEST_SUITE_P(Streams, UserKanjiCase, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kanaprint::printer
