// SPDX-License-Identifier: Apache-2.0
// The set-up sequence in memory: the commands before the tab stops for each
// set of settings of the set-up table, and the settings as the sequence
// leaves them.
#include "setup/prologue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "options/options.h"
#include "tests/setup/set_up_cases.h"
#include "tests/support/in_memory.h"
#include "tests/support/job_bytes.h"

namespace kanaprint {
namespace {

using tests::hex;
using tests::unhex;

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

// Each command line of the table, read by the options and written in
// memory; its change applied to the settings it gave, where it has one.
class SetUpInMemoryTest : public ::testing::TestWithParam<tests::SetUpCase> {};

TEST_P(SetUpInMemoryTest, WritesTheCommands) {
  const tests::SetUpCase& c = GetParam();
  const tests::Argv args(c.args);
  JobSettings settings;
  ASSERT_TRUE(parse_options(args.argc(), args.argv(), settings));
  if (c.change != nullptr) c.change(settings);
  EXPECT_EQ(hex(prologue(settings)), hex(unhex(c.head) + tests::tab_stops()));
}

INSTANTIATE_TEST_SUITE_P(Table, SetUpInMemoryTest, ::testing::ValuesIn(tests::set_up_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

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
