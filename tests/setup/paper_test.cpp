// SPDX-License-Identifier: Apache-2.0
// Paper sizes: the table's symbols, width-x-height texts and the A3 fallback.
#include "setup/paper.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kanaprint {
namespace {

constexpr double kA3Width = 11.692913385826772;
constexpr double kA3Height = 16.535433070866144;

struct Case {
  const char* text;
  double width;
  double height;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Every row, under a spelling that differs in case where it has letters.
const Case kSymbolCases[] = {
    {"A2", 420 / 25.4, 594 / 25.4},
    {"a3+", 329 / 25.4, 483 / 25.4},
    {"A3", kA3Width, kA3Height},
    {"A4", 8.267716535433072, 11.692913385826772},
    {"a4", 8.267716535433072, 11.692913385826772},
    {"a5", 148 / 25.4, 210 / 25.4},
    {"A6", 105 / 25.4, 148 / 25.4},
    {"b4", 257 / 25.4, 364 / 25.4},  // JIS B4
    {"b5", 182 / 25.4, 257 / 25.4},  // JIS B5
    {"lt", 8.5, 11},
    {"Hlt", 5.5, 8.5},
    {"LG", 8.5, 14},
    {"exe", 7.25, 10.5},
    {"GLG", 8.5, 13},
    {"gLT", 8.5, 10.5},
    {"b", 11, 17},
    {"F4", 210 / 25.4, 330 / 25.4},
    {"pcard", 100 / 25.4, 148 / 25.4},
    {"Mon", 3.875, 7.5},
    {"c10", 4.125, 9.5},
    {"DL", 110 / 25.4, 220 / 25.4},
    {"c5", 162 / 25.4, 229 / 25.4},
};

const Case kTextCases[] = {
    {"8.5x11", 8.5, 11},
    {"210x297", 210, 297},  // inches, not millimetres
    {"4x1", 4, 1},
    {"1x2x3", 1, 2},        // the height stops at the second x
    {"1x", 1, 0},
    {"0x10", 16, 10},       // atof reads 0x10 as hexadecimal
    {"8.5X11", kA3Width, kA3Height},  // only a lower-case x separates
    {"10", kA3Width, kA3Height},      // a number without an x
    {"x5", kA3Width, kA3Height},      // not a digit first
    {".5x3", kA3Width, kA3Height},
    {"Letter", kA3Width, kA3Height},  // no such symbol
    {"A", kA3Width, kA3Height},
    {"A4 ", kA3Width, kA3Height},     // the whole text must match
    {"A3+x", kA3Width, kA3Height},
    {"", kA3Width, kA3Height},
};

class PaperSymbolTest : public ::testing::TestWithParam<Case> {};
class PaperTextTest : public ::testing::TestWithParam<Case> {};

void expect_size(const Case& c) {
  double width = -1, height = -1;
  find_paper_size(c.text, width, height);
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
}

TEST_P(PaperSymbolTest, GivesTheRowsSize) { expect_size(GetParam()); }
TEST_P(PaperTextTest, GivesTheSize) { expect_size(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, PaperSymbolTest, ::testing::ValuesIn(kSymbolCases));
INSTANTIATE_TEST_SUITE_P(Texts, PaperTextTest, ::testing::ValuesIn(kTextCases));

TEST(PaperTest, NoTextGivesTheA3Size) {
  double width = -1, height = -1;
  find_paper_size(nullptr, width, height);
  EXPECT_EQ(width, kA3Width);
  EXPECT_EQ(height, kA3Height);
}

}  // namespace
}  // namespace kanaprint
