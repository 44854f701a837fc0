// SPDX-License-Identifier: Apache-2.0
// The band encoder: the bytes of small pages, the feeds over blank bands,
// the page length, and pages of every shape read back dot for dot.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/app/band_reading.h"
#include "app/bit_image.h"
#include "tests/support/process.h"

namespace kanaprint::app {
namespace {

using kanaprint::tests::hex;
using kanaprint::tests::unhex;
using tests::encode_page;
using tests::make_rows;
using tests::read_page;

using Rows = std::vector<std::vector<std::uint8_t>>;

std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A page of `height` rows with black dots at the listed places.
Rows dots(std::size_t width, std::size_t height, std::vector<std::pair<std::size_t, std::size_t>> at) {
  return make_rows(width, height, [&at](std::size_t x, std::size_t y) {
    for (const auto& [ax, ay] : at)
      if (ax == x && ay == y) return true;
    return false;
  });
}

struct Case {
  const char* name;
  PageFormat format;
  Rows rows;
  const char* want;  // hex
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"BlankPageIsAFormFeed", {Density::k180, 16, 0}, dots(16, 30, {}), "0C"},
    {"TopLeftDot180", {Density::k180, 8, 0}, dots(8, 1, {{0, 0}}),
     "1B 2A 27 01 00  80 00 00  0D  0C"},
    {"BottomPinIsTheLowBitOfTheThirdByte", {Density::k180, 8, 0}, dots(8, 24, {{1, 23}}),
     "1B 2A 27 02 00  00 00 00  00 00 01  0D  0C"},
    {"ImageEndsAtTheLastDot", {Density::k180, 64, 0}, dots(64, 2, {{2, 1}}),
     "1B 2A 27 03 00  00 00 00  00 00 00  40 00 00  0D  0C"},
    // Feeds go at a line spacing of 1/360 inch, put back at the form feed.
    {"BlankBandsAreFedOver", {Density::k180, 8, 0}, dots(8, 80, {{0, 0}, {0, 72}}),
     "1B 2A 27 01 00 80 00 00 0D  1B 2B 01 1B 4A 48  1B 2A 27 01 00 80 00 00 0D  1B 32 0C"},
    {"LongFeedsComeInSteps", {Density::k180, 8, 0}, dots(8, 600, {{0, 576}}),
     "1B 2B 01 1B 4A FF  1B 4A FF  1B 4A 42  1B 2A 27 01 00 80 00 00 0D  1B 32 0C"},
    // The last band of A4 starts 33/360 inch above the page length: at the
    // 61/360 inch of the page length in lines a line no longer fits there.
    {"LastBandOfAPageInLines", {Density::k180, 8, 4209}, dots(8, 2104, {{0, 2100}}),
     "1B 2B 3D 1B 43 45  1B 2B 01  1B 4A FF 1B 4A FF 1B 4A FF 1B 4A FF 1B 4A FF 1B 4A FF 1B 4A FF 1B 4A FF 1B 4A 30"
     "  1B 2A 27 01 00 00 08 00 0D  1B 32 0C"},
    {"BlankRowsAtTheFootAreNotFed", {Density::k180, 8, 0}, dots(8, 500, {{0, 0}}),
     "1B 2A 27 01 00 80 00 00 0D  0C"},
    // Even rows in the first pass, odd rows 1/360 inch lower; each pass as
    // its even columns, then its odd columns.
    {"FourImagesOfA360Band", {Density::k360, 2, 0}, dots(2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}),
     "1B 55 01"
     "  1B 2A 28 01 00 80 00 00 0D  1B 2A 28 02 00 00 00 00 80 00 00 0D"
     "  1B 2B 01 0A"
     "  1B 2A 28 01 00 80 00 00 0D  1B 2A 28 02 00 00 00 00 80 00 00 0D"
     "  1B 32 1B 55 00 0C"},
    {"OddRowsAloneFeedTheHalfStep", {Density::k360, 8, 0}, dots(8, 4, {{0, 3}}),
     "1B 2B 01 0A  1B 55 01  1B 2A 28 01 00 40 00 00 0D  1B 32 1B 55 00 0C"},
    {"NextBandOf360", {Density::k360, 8, 0}, dots(8, 50, {{0, 1}, {0, 48}}),
     "1B 2B 01 0A  1B 55 01  1B 2A 28 01 00 80 00 00 0D"
     "  1B 4A 17 0A  1B 2A 28 01 00 80 00 00 0D  1B 32 1B 55 00 0C"},
    {"PageLengthInInches", {Density::k180, 8, 11 * 360}, dots(8, 1, {}), "1B 43 00 0B  0C"},
    // A4: 4209/360 inch is 69 lines of 61/360 inch; the spacing is put back.
    {"PageLengthInLines", {Density::k180, 8, 4209}, dots(8, 1, {}), "1B 2B 3D 1B 43 45  1B 32 0C"},
    {"PageLengthAtMostTwentyTwoInches", {Density::k180, 8, 9000}, dots(8, 1, {}), "1B 43 00 16  0C"},
};

class BandBytes : public ::testing::TestWithParam<Case> {};

TEST_P(BandBytes, AreThePrintersCommands) {
  const Case& c = GetParam();
  EXPECT_EQ(hex(as_string(encode_page(c.format, c.rows))), hex(unhex(c.want)));
}

INSTANTIATE_TEST_SUITE_P(Encoder, BandBytes, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BandEncoder, DotsPastTheWidthAreNeverPrinted) {
  // Ten dots wide: the row's pad bits and a row longer than the page are cut.
  const Rows rows = {{0xFF, 0xFF, 0xFF}};
  const std::vector<std::uint8_t> bytes = encode_page({Density::k180, 10, 0}, rows);
  const tests::ReadPage page = read_page(bytes, Density::k180, 10, 1);
  ASSERT_EQ(page.error, "");
  EXPECT_EQ(page.rows[0], (std::vector<std::uint8_t>{0xFF, 0xC0}));
}

TEST(BandEncoder, ShortRowsAreWhitePastTheirEnd) {
  const Rows rows = {{0x80}, {}, {0x01, 0x80}};
  const std::vector<std::uint8_t> bytes = encode_page({Density::k360, 16, 0}, rows);
  const tests::ReadPage page = read_page(bytes, Density::k360, 16, 3);
  ASSERT_EQ(page.error, "");
  EXPECT_EQ(page.rows, (Rows{{0x80, 0x00}, {0x00, 0x00}, {0x01, 0x80}}));
}

// Pages of every shape read back as they went in: widths off the byte
// grid, heights off the band grid, sparse and dense dots, at both
// densities, with and without a page length.
TEST(BandEncoder, PagesReadBackDotForDot) {
  std::mt19937 random(13);  // the same pages every run
  for (int round = 0; round < 200; ++round) {
    const Density density = round % 2 == 0 ? Density::k180 : Density::k360;
    const std::size_t width = 1 + random() % 140;
    const std::size_t height = 1 + random() % 130;
    const std::uint32_t percent = round % 5 == 0 ? 90 : 1 + static_cast<std::uint32_t>(random() % 30);
    const std::int64_t length = round % 3 == 0 ? 0 : 1 + static_cast<std::int64_t>(random() % 8000);
    const Rows rows = make_rows(width, height, [&](std::size_t, std::size_t) { return random() % 100 < percent; });
    const std::vector<std::uint8_t> bytes = encode_page({density, width, length}, rows);
    const tests::ReadPage page = read_page(bytes, density, width, height);
    ASSERT_EQ(page.error, "") << "round " << round;
    ASSERT_EQ(page.rows, rows) << "round " << round << ": " << width << " x " << height;
    if (length != 0) {
      const std::int64_t want = std::min<std::int64_t>(length, kLongestPage);
      EXPECT_LE(std::abs(page.page_length - want), 4) << "page length " << length;
    }
  }
}

TEST(BandEncoder, EveryPageLengthComesWithinFourSteps) {
  // n lines of s/360 inch (n <= 127, s <= 255) cannot hit every length:
  // the nearest product is at most 4/360 inch (0.3 mm) off.
  std::vector<std::uint8_t> out;
  std::int64_t worst = 0;
  for (std::int64_t length = 1; length <= kLongestPage; ++length) {
    out.clear();
    const std::int64_t spacing = put_page_length(length, out);
    const std::int64_t got = spacing == 0 ? out[3] * kUnitsPerInch : out[5] * spacing;
    worst = std::max(worst, std::abs(got - length));
  }
  EXPECT_LE(worst, 4);
}

}  // namespace
}  // namespace kanaprint::app
