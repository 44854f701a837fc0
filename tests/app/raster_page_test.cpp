// SPDX-License-Identifier: Apache-2.0
// Raster pages as the head prints them: grey dithered by the matrix, ink and
// grey the right way round, rows cut at the paper and the head, repeated
// where the raster is coarser down, and none past the page length; and the
// resolutions the printer cannot print.
#include "app/raster_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "tests/app/band_reading.h"

namespace kanaprint::app {
namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;

// Each cell a value of its own, so that a dot read with the wrong cell shows.
DitherMatrix counting_matrix() {
  DitherMatrix matrix{};
  for (std::size_t y = 0; y < 16; ++y)
    for (std::size_t x = 0; x < 16; ++x) matrix[y][x] = static_cast<std::uint8_t>(y * 16 + x);
  return matrix;
}

// The bytes of a whole page through RasterPage, read back as 1-bit rows.
tests::ReadPage print(const RasterFormat& format, const PaperReach& reach, const Rows& rows,
                        std::size_t printed_rows) {
  RasterPage page(format, reach, counting_matrix());
  std::vector<std::uint8_t> bytes;
  const auto keep = [&bytes](std::span<const std::uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); };
  keep(page.start());
  for (const auto& row : rows) keep(page.add_row(row));
  keep(page.end());
  return tests::read_page(bytes, format.x_dpi == 180 ? Density::k180 : Density::k360, page.printed_width(),
                            printed_rows);
}

constexpr PaperReach kFarReach = {100 * 360, 100 * 360, 0};

TEST(RasterPage, GreyIsDitheredCellByCell) {
  // Row y, column x: the value 16 y + x, against the cell of the printed
  // row's matrix row (y % 16) and the column's (x % 16): black where the
  // value is at most the cell's.
  Rows rows(32, std::vector<std::uint8_t>(20));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < 20; ++x) rows[y][x] = static_cast<std::uint8_t>((y * 37 + x * 11) % 256);
  const auto want = tests::make_rows(20, 32, [&](std::size_t x, std::size_t y) {
    return rows[y][x] <= counting_matrix()[y % 16][x % 16];
  });
  const tests::ReadPage page = print({Pixels::kGrey8, 20, 180, 180}, kFarReach, rows, 32);
  ASSERT_EQ(page.error, "");
  EXPECT_EQ(page.rows, want);
}

TEST(RasterPage, BlackAndWhiteAreTheSameUnderAnyMatrix) {
  const Rows grey = {{0, 255, 0, 255}};
  const Rows ink = {{255, 0, 255, 0}};
  const Rows want = {{0xA0}};
  EXPECT_EQ(print({Pixels::kGrey8, 4, 360, 360}, kFarReach, grey, 1).rows, want);
  EXPECT_EQ(print({Pixels::kInk8, 4, 360, 360}, kFarReach, ink, 1).rows, want);
  EXPECT_EQ(print({Pixels::kBlack1, 4, 360, 360}, kFarReach, {{0xA0}}, 1).rows, want);
}

TEST(RasterPage, RowsAreCutAtThePaperAndTheHead) {
  struct Case {
    const char* name;
    PaperReach reach;
    unsigned dpi;
    std::size_t printed;
  };
  const Case cases[] = {
      {"RasterNarrowest", {8 * 360, 9 * 360, 0}, 180, 100},
      {"HeadNarrowest", {36, 9 * 360, 0}, 180, 18},  // 1/10 inch
      {"PaperNarrowest", {8 * 360, 72, 0}, 360, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows rows(3, std::vector<std::uint8_t>(100, 0));  // all black
    const tests::ReadPage page = print({Pixels::kGrey8, 100, c.dpi, c.dpi}, c.reach, rows, 3);
    ASSERT_EQ(page.error, "");
    EXPECT_EQ(page.rows, tests::make_rows(c.printed, 3, [](std::size_t, std::size_t) { return true; }));
  }
}

TEST(RasterPage, CoarserRowsArePrintedAgainWithTheirOwnMatrixRows) {
  // 180 x 90 dpi: each row twice, the copy with the next matrix row. The
  // first cells of matrix rows 0 to 3 are 0, 16, 32 and 48: greys of 16 and
  // 40 are black in the second copy alone.
  const Rows rows = {{16, 255}, {40, 255}};
  const tests::ReadPage page = print({Pixels::kGrey8, 2, 180, 90}, kFarReach, rows, 4);
  ASSERT_EQ(page.error, "");
  EXPECT_EQ(page.rows, (Rows{{0x00}, {0x80}, {0x00}, {0x80}}));
  EXPECT_EQ(print({Pixels::kBlack1, 3, 360, 90}, kFarReach, {{0x20}}, 4).rows,
            (Rows{{0x20}, {0x20}, {0x20}, {0x20}}));
}

TEST(RasterPage, RowsPastThePageLengthAreLeftOut) {
  // A page of 1/10 inch: 18 rows at 180 dpi, of 30 handed over.
  const Rows rows(30, std::vector<std::uint8_t>{0x80});
  RasterPage page({Pixels::kBlack1, 8, 180, 180}, {360, 360, 36}, counting_matrix());
  EXPECT_EQ(page.printed_rows(), 18u);
  std::vector<std::uint8_t> bytes;
  const auto keep = [&bytes](std::span<const std::uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); };
  keep(page.start());
  for (const auto& row : rows) keep(page.add_row(row));
  keep(page.end());
  const tests::ReadPage read = tests::read_page(bytes, Density::k180, 8, 30);
  ASSERT_EQ(read.error, "");
  for (std::size_t y = 0; y < 30; ++y) EXPECT_EQ(read.rows[y][0], y < 18 ? 0x80 : 0x00) << "row " << y;
}

TEST(RasterPage, ResolutionsThePrinterPrints) {
  struct Case {
    unsigned x, y;
    bool printable;
  };
  const Case cases[] = {
      {180, 180, true}, {360, 360, true}, {180, 90, true}, {360, 180, true}, {360, 120, true},
      {300, 300, false}, {180, 360, false}, {360, 240, false}, {180, 0, false}, {0, 0, false},
  };
  for (const Case& c : cases) {
    const auto why = RasterPage::unprintable({Pixels::kGrey8, 8, c.x, c.y});
    EXPECT_EQ(!why.has_value(), c.printable) << c.x << "x" << c.y;
  }
  EXPECT_EQ(RasterPage::unprintable({Pixels::kGrey8, 8, 300, 300}).value_or(""),
            "Unsupported raster resolution 300x300 dpi: the printer prints 180 or 360 dpi across, and that or a "
            "whole part of it down.");
}

}  // namespace
}  // namespace kanaprint::app
