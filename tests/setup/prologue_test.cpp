// SPDX-License-Identifier: Apache-2.0
// The set-up sequence, as hex tables: the commands before the tab stops for
// each set of settings, and the settings as the sequence leaves them.
#include "setup/prologue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

#include "support/memory_out.h"
#include "support/process.h"

namespace kanaprint {
namespace {

using tests::hex;
using tests::unhex;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sequence written for `settings`, which it rewrites.
std::string prologue(JobSettings& settings) {
  std::string bytes;
  PrinterOut out(tests::append_to(bytes));
  write_prologue(settings, out);
  out.close();
  return bytes;
}

TEST(PrologueTest, DefaultIsThe77Bytes) {
  JobSettings settings;
  const std::string bytes = prologue(settings);
  EXPECT_EQ(bytes.size(), 77u);
  EXPECT_EQ(hex(bytes), hex(tests::default_prologue()));
}

struct Case {
  const char* name;
  void (*change)(JobSettings&);  // from the default settings
  const char* want;              // the commands before the tab stops
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Pitch, spacing, typefaces, character set, [page length,] margins.
const Case kCases[] = {
    {"Default", [](JobSettings&) {},
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},

    // Pitch from the font width: 72 / width characters fit an inch.
    {"FontSix", [](JobSettings& s) { s.font_width = 6; s.font_height = 10; s.line_space = 15; },
     "1B 4D 1B 2B 4B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 60"},  // q = 12 exactly
    {"FontSeven", [](JobSettings& s) { s.font_width = 7; },
     "1B 4D 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 60"},
    {"FontSevenPointTwo", [](JobSettings& s) { s.font_width = 7.2; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // 72 / 7.2 rounds to 10
    {"FontFiveOnB5", [](JobSettings& s) { s.font_width = 5; s.paper_symbol = "B5"; },
     "1B 67 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 68"},
    {"FontWidthZero", [](JobSettings& s) { s.font_width = 0; },
     "1B 67 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 79"},
    {"FontWidthMinusZero", [](JobSettings& s) { s.font_width = -0.0; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // q is -inf
    {"FontWidthNegative", [](JobSettings& s) { s.font_width = -3; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"FontWidthNaN", [](JobSettings& s) { s.font_width = kNaN; },
     "1B 67 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 79"},
    {"FontWidthInfinite", [](JobSettings& s) { s.font_width = kInf; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // q is 0

    // Line spacing in 1/360 inch, exact products just below an integer
    // truncated down; then 1/180 inch; then 60/360.
    {"Spacing10", [](JobSettings& s) { s.line_space = 10; },
     "1B 50 1B 2B 32 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"Spacing16", [](JobSettings& s) { s.line_space = 16; },
     "1B 50 1B 2B 4F 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"Spacing48", [](JobSettings& s) { s.line_space = 48; },
     "1B 50 1B 2B EF 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"Spacing51Point19", [](JobSettings& s) { s.line_space = 51.19; },
     "1B 50 1B 2B FF 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // 255 units
    {"Spacing51Point4", [](JobSettings& s) { s.line_space = 51.4; },
     "1B 50 1B 33 80 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // 257 units
    {"Spacing100", [](JobSettings& s) { s.line_space = 100; },
     "1B 50 1B 33 F9 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"Spacing102", [](JobSettings& s) { s.line_space = 102; },
     "1B 50 1B 33 FF 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // 510 units
    {"Spacing102Point4", [](JobSettings& s) { s.line_space = 102.4; },
     "1B 50 1B 2B 3C 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // 512 units
    {"Spacing200", [](JobSettings& s) { s.line_space = 200; },
     "1B 50 1B 2B 3C 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"SpacingNegativeWraps", [](JobSettings& s) { s.line_space = -12; },
     "1B 50 1B 2B C5 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"SpacingThousandMillion", [](JobSettings& s) { s.line_space = 1e9; },
     "1B 50 1B 2B 3C 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // saturates
    {"SpacingHugeNegative", [](JobSettings& s) { s.line_space = -1e9; },
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // -2^31 units
    {"SpacingInfinite", [](JobSettings& s) { s.line_space = kInf; },
     "1B 50 1B 2B 3C 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"SpacingNaN", [](JobSettings& s) { s.line_space = kNaN; },
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},

    // Typefaces out of range become 0; the character set is its low byte.
    {"TypefacesTwelveAndNine", [](JobSettings& s) { s.alpha_font = 12; s.kanji_font = 9; },
     "1B 50 1B 2B 3B 1B 6B 00 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"TypefacesHighestKept", [](JobSettings& s) { s.alpha_font = 11; s.kanji_font = 5; },
     "1B 50 1B 2B 3B 1B 6B 0B 1C 6B 05 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"TypefacesNegative", [](JobSettings& s) { s.alpha_font = -1; s.kanji_font = -1; },
     "1B 50 1B 2B 3B 1B 6B 00 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"KanjiTypefaceSix", [](JobSettings& s) { s.kanji_font = 6; s.alpha_font = 0; },
     "1B 50 1B 2B 3B 1B 6B 00 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"CharsetLowByte", [](JobSettings& s) { s.charset = 256 + 1; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 01 1B 6C 01 1B 51 50"},
    {"CharsetNegative", [](JobSettings& s) { s.charset = -1; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 FF 1B 6C 01 1B 51 50"},

    // Page length, with special mode on.
    {"SpecialA4", [](JobSettings& s) { s.special_mode = 1; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 47 1B 6C 01 1B 51 50"},
    {"SpecialA2CutTo22Inches", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "A2"; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 16 1B 6C 01 1B 51 A3"},
    {"SpecialA3At24", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "A3"; s.line_space = 24; },
     "1B 50 1B 2B 77 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 32 1B 6C 01 1B 51 72"},
    {"SpecialLtAt11", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "LT"; s.line_space = 11; },
     "1B 50 1B 2B 37 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 47 1B 6C 01 1B 51 53"},  // 71, not 72
    {"SpecialLtAt22", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "LT"; s.line_space = 22; },
     "1B 50 1B 2B 6E 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 23 1B 6C 01 1B 51 53"},  // 35, not 36
    {"SpecialNegativeSpacingWraps", [](JobSettings& s) { s.special_mode = 1; s.line_space = -12; },
     "1B 50 1B 2B C5 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 B9 1B 6C 01 1B 51 50"},  // -71 lines
    {"SpecialAnyNonZero", [](JobSettings& s) { s.special_mode = -5; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 47 1B 6C 01 1B 51 50"},
    {"Special127Lines", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "1x17.7"; s.line_space = 10.01; },
     "1B 50 1B 2B 32 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 7F 1B 6C 01 1B 51 08"},  // 127.44 lines
    {"Special128LinesInInches", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "1x17.8"; s.line_space = 10.01; },
     "1B 50 1B 2B 32 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 11 1B 6C 01 1B 51 08"},  // 128.16 lines
    // No lines, or a count whose byte is 00: the length goes in inches, as
    // ESC C 00 alone would swallow the next command's first byte.
    {"SpecialNoLinesInInches", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "4x1"; s.line_space = 100; },
     "1B 50 1B 33 F9 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 01 1B 6C 01 1B 51 26"},
    {"SpecialMinus256LinesInInches", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "1x17.8"; s.line_space = -5.01; },
     "1B 50 1B 2B E7 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 11 1B 6C 01 1B 51 08"},  // -256.32 lines
    {"SpecialZeroSpacingInInches", [](JobSettings& s) { s.special_mode = 1; s.line_space = 0.1; },
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 0B 1B 6C 01 1B 51 50"},  // lines infinite
    {"SpecialNaNSpacingInInches", [](JobSettings& s) { s.special_mode = 1; s.line_space = kNaN; },
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 0B 1B 6C 01 1B 51 50"},
    {"SpecialHugeNegativeSpacing", [](JobSettings& s) { s.special_mode = 1; s.line_space = -1e9; },
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 0B 1B 6C 01 1B 51 50"},
    {"SpecialNaNHeight", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "1xnan"; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 00 1B 6C 01 1B 51 08"},
    {"SpecialInfiniteHeightCut", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "1xinf"; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 16 1B 6C 01 1B 51 08"},
    {"SpecialNegativeHeight", [](JobSettings& s) { s.special_mode = 1; s.paper_symbol = "1x-inf"; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 00 1B 6C 01 1B 51 08"},  // -2^31 lines

    // Margins in columns at the pitch, clamped.
    {"LeftMargin200", [](JobSettings& s) { s.margin_left = 200; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 4E 1B 51 50"},
    {"LeftMargin300RaisesRight", [](JobSettings& s) { s.margin_left = 300; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 76 1B 51 76"},
    {"RightMargin300", [](JobSettings& s) { s.margin_right = 300; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 01"},
    {"LtRightMargin127", [](JobSettings& s) { s.paper_symbol = "LT"; s.margin_right = 127; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 22"},  // 34, not 35
    {"LeftMarginNegative", [](JobSettings& s) { s.margin_left = -20; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 00 1B 51 50"},
    {"LeftMarginHuge", [](JobSettings& s) { s.margin_left = 1e12; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C FF 1B 51 FF"},
    {"RightMarginNegative", [](JobSettings& s) { s.margin_right = -1000; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 FF"},  // past the edge
    {"MarginsNaN", [](JobSettings& s) { s.margin_left = kNaN; s.margin_right = kNaN; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 00 1B 51 01"},
    {"MarginsInfinite", [](JobSettings& s) { s.margin_left = -kInf; s.margin_right = kInf; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 00 1B 51 01"},
    {"EnormousPaperWidth", [](JobSettings& s) { s.paper_symbol = "1e300x5"; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 FF"},  // saturates
    {"InfinitePaperWidth", [](JobSettings& s) { s.paper_symbol = "1e999x5"; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 FF"},
    {"UnknownPaperIsA3", [](JobSettings& s) { s.paper_symbol = "Letter"; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 72"},
    {"PaperTextInInches", [](JobSettings& s) { s.paper_symbol = "210x297"; s.special_mode = 1; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 16 1B 6C 01 1B 51 FF"},
};

class PrologueCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(PrologueCaseTest, WritesTheCommands) {
  const Case& c = GetParam();
  JobSettings settings;
  c.change(settings);
  EXPECT_EQ(hex(prologue(settings)), hex(unhex(c.want) + tests::tab_stops()));
}

std::string case_name(const ::testing::TestParamInfo<Case>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Settings, PrologueCaseTest, ::testing::ValuesIn(kCases), case_name);

// What the sequence leaves in the settings: the pitch, the spacing and the
// margins in inches, as the printer was told them.
TEST(PrologueTest, DefaultSettingsBecomeWhatWasSent) {
  JobSettings settings;
  prologue(settings);
  EXPECT_EQ(settings.font_width, 10);
  EXPECT_EQ(settings.line_space, 59 / 360.0);  // not 12/72
  EXPECT_EQ(settings.margin_left, 5 / 25.4);
  EXPECT_EQ(settings.margin_right, 8.070866141732285);  // A4 width less 5 mm
  EXPECT_EQ(settings.alpha_font, 2);
  EXPECT_EQ(settings.kanji_font, 0);
}

TEST(PrologueTest, PitchIsKeptAsCharactersPerInch) {
  const double widths[][2] = {{6, 12}, {5, 15}, {0, 15}, {20, 10}};
  for (const auto& [width, pitch] : widths) {
    JobSettings settings;
    settings.font_width = width;
    prologue(settings);
    EXPECT_EQ(settings.font_width, pitch) << "font width " << width;
  }
}

TEST(PrologueTest, SpacingIsKeptAsSent) {
  const double spacings[][2] = {{100, 498 / 360.0},  // 1/180 inch steps
                                {200, 60 / 360.0},   // the fallback
                                {-12, -59 / 360.0},
                                {0.1, 0},
                                {kNaN, 0},
                                {1e9, 60 / 360.0}};
  for (const auto& [points, inches] : spacings) {
    JobSettings settings;
    settings.line_space = points;
    prologue(settings);
    EXPECT_EQ(settings.line_space, inches) << "line spacing " << points;
  }
}

TEST(PrologueTest, OutOfRangeTypefacesAreKeptAsZero) {
  JobSettings settings;
  settings.alpha_font = 12;
  settings.kanji_font = 9;
  prologue(settings);
  EXPECT_EQ(settings.alpha_font, 0);
  EXPECT_EQ(settings.kanji_font, 0);
}

TEST(PrologueTest, RightMarginIsAPositionFromTheLeftEdge) {
  JobSettings settings;
  settings.paper_symbol = "LT";
  settings.margin_right = 127;
  settings.margin_left = 200;
  prologue(settings);
  EXPECT_EQ(settings.margin_right, std::nextafter(3.5, 0.0));  // 127 / 25.4 is just above 5
  EXPECT_EQ(settings.margin_left, 200 / 25.4);
}

// The page format alone, as the driver's order leaves the settings.
TEST(PageFormatTest, WritesPageLengthAndMargins) {
  JobSettings settings;
  settings.font_width = 12;
  settings.line_space = 0.5;
  settings.special_mode = 1;
  settings.paper_symbol = "B5";
  std::string bytes;
  PrinterOut out(tests::append_to(bytes));
  write_page_format(settings, out);
  out.close();
  // 10.1 inches of half-inch lines; 5 mm and 182 - 5 mm at 12 cpi.
  EXPECT_EQ(hex(bytes), hex(unhex("1B 43 14 1B 6C 02 1B 51 53")));
}

}  // namespace
}  // namespace kanaprint
