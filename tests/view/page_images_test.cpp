// SPDX-License-Identifier: Apache-2.0
// Pages drawn into memory: one picture per page the stream prints, each a
// PNG of the paper at the resolution asked for, each with the text the
// printer prints on that page; the drawing stops at max_pages and the count
// does not.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "glyphs/fonts.h"
#include "tests/support/kept_inputs.h"
#include "tests/support/process.h"
#include "tests/view/picture_properties.h"
#include "view/page_images.h"

namespace kanaprint::view {
namespace {

RasterSettings settings(std::size_t max_pages = 10) {
  RasterSettings s;
  s.mincho_file = glyphs::find_font_file(glyphs::kMinchoFamily);
  s.gothic_file = glyphs::find_font_file(glyphs::kGothicFamily);
  s.dpi = 90;
  s.paper = {8 * 360, 5 * 360};  // 8 x 5 inches
  s.max_pages = max_pages;
  return s;
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (const int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// The grey pixels of a PNG, and whether any is ink.
bool has_ink(const std::vector<std::uint8_t>& png, std::uint32_t& width, std::uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return false;
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  width = image.width;
  height = image.height;
  if (!read) return false;
  for (const std::uint8_t p : pixels)
    if (p < 128) return true;
  return false;
}

struct TextCase {
  const char* name;
  std::vector<std::uint8_t> stream;
  std::vector<std::string> pages;  // the text of each page
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

const TextCase kTextCases[] = {
    {"OneLine", bytes({'A', 'B', 'C'}), {"ABC"}},
    {"LinesAndTrailingBlanks", bytes({'A', ' ', ' ', 0x0D, 0x0A, 'B'}), {"A\nB"}},
    // FS & ... FS . frames the kanji 日本 (JIS 467C 4B5C).
    {"KanjiBetweenText", bytes({'x', 0x1C, 0x26, 0x46, 0x7C, 0x4B, 0x5C, 0x1C, 0x2E, 'y'}), {"x日本y"}},
    // A tab skips room: one space stands for it.
    {"TabIsOneSpace", bytes({'A', 0x09, 'B'}), {"A B"}},
    {"FormFeedEndsAPage", bytes({'A', 0x0C, 'B', 0x0C}), {"A", "B"}},
    // 74 7E is no JIS X 0208 character: the printer prints something unknown.
    {"UnknownKanji", bytes({0x1C, 0x26, 0x74, 0x7E, 0x1C, 0x2E}), {"\xEF\xBF\xBD"}},
};

class PageImagesText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PageImagesText, EachPageHasItsText) {
  const TextCase& c = GetParam();
  const PagePictures pictures = draw_pages(c.stream, settings());
  ASSERT_EQ(pictures.error, "");
  EXPECT_EQ(pictures.page_count, c.pages.size());
  ASSERT_EQ(pictures.pages.size(), c.pages.size());
  for (std::size_t i = 0; i < c.pages.size(); ++i)
    EXPECT_EQ(pictures.pages[i].text, c.pages[i]) << "page " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Streams, PageImagesText, ::testing::ValuesIn(kTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PageImages, PicturesArePngOfThePaper) {
  const PagePictures pictures = draw_pages(bytes({'A', 0x0C, 0x0C, 'B'}), settings());
  ASSERT_EQ(pictures.error, "");
  ASSERT_EQ(pictures.pages.size(), 3u);  // the middle page is blank
  const bool ink[] = {true, false, true};
  for (std::size_t i = 0; i < 3; ++i) {
    std::uint32_t width = 0, height = 0;
    EXPECT_EQ(has_ink(pictures.pages[i].png, width, height), ink[i]) << "page " << i + 1;
    EXPECT_EQ(width, 8u * 90);
    EXPECT_EQ(height, 5u * 90);
    EXPECT_EQ(pictures.pages[i].width, width);
    EXPECT_EQ(pictures.pages[i].height, height);
  }
}

// ESC * m 2 0 and two columns of 24 dots.
std::vector<std::uint8_t> bit_image(int mode) {
  return bytes({0x1B, '*', mode, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TEST(PageImages, BitImagesAreDrawnAndTheirResolutionTold) {
  std::uint32_t width = 0, height = 0;
  RasterSettings s = settings();
  s.dpi = 180;
  const PagePictures pictures = draw_pages(bit_image(39), s);
  ASSERT_EQ(pictures.pages.size(), 1u);
  EXPECT_TRUE(has_ink(pictures.pages[0].png, width, height));
  EXPECT_EQ(pictures.pages[0].text, "");
  EXPECT_EQ(dots_per_inch_for(bit_image(39)), 180);  // triple density
  EXPECT_EQ(dots_per_inch_for(bit_image(40)), 360);  // hex density
  EXPECT_EQ(dots_per_inch_for(bytes({'A', 0x0C})), 180);
}

TEST(PageImages, DrawingStopsAtMaxPagesAndTheCountGoesOn) {
  const PagePictures pictures = draw_pages(bytes({'1', 0x0C, '2', 0x0C, '3', 0x0C, '4'}), settings(2));
  ASSERT_EQ(pictures.error, "");
  EXPECT_EQ(pictures.page_count, 4u);
  ASSERT_EQ(pictures.pages.size(), 2u);
  EXPECT_EQ(pictures.pages[1].text, "2");
}

TEST(PageImages, NothingPrintedIsNoPage) {
  const PagePictures pictures = draw_pages({}, settings());
  EXPECT_EQ(pictures.error, "");
  EXPECT_EQ(pictures.page_count, 0u);
  EXPECT_TRUE(pictures.pages.empty());
}

TEST(PageImages, AFontThatDoesNotLoadIsAnError) {
  RasterSettings s = settings();
  s.mincho_file = "/nonexistent.ttf";
  const PagePictures pictures = draw_pages(bytes({'A'}), s);
  EXPECT_NE(pictures.error.find("cannot load the font /nonexistent.ttf"), std::string::npos) << pictures.error;
  EXPECT_TRUE(pictures.pages.empty());
}

// The seeds of fuzz_view_pages and the inputs that once failed it.
TEST(PagePictures, KeptFuzzInputsKeepTheChecks) {
  kanaprint::tests::expect_kept_inputs_pass(KANAPRINT_VIEW_TESTS_DIR, {"corpus-pages"}, tests::check_pictures);
}

}  // namespace
}  // namespace kanaprint::view
