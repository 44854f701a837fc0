// SPDX-License-Identifier: Apache-2.0
// Pictures: PNG files read into grey, placed on the page as print-scaling
// and orientation say, and printed as bit images that kanaprint-view's
// library draws back where they were placed, once a copy.
#include "app/picture.h"

#include <cups/raster.h>
#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/drivers.h"
#include "app/picture_job.h"
#include "app/preview_raster.h"
#include "base/bytes.h"
#include "glyphs/fonts.h"
#include "tests/app/picture_files.h"
#include "tests/app/picture_properties.h"
#include "tests/app/raster_properties.h"
#include "tests/support/kept_inputs.h"
#include "tests/support/process.h"
#include "view/page_images.h"

namespace kanaprint::app::tests {
namespace {

TEST(ReadJpeg, GreyAndResolutionReadDamageRefused) {
  // Black on the left half, white on the right.
  std::vector<std::uint8_t> pixels(32 * 16);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 32 < 16 ? 0 : 255;
  const std::vector<std::uint8_t> jpeg = make_jpeg(32, 16, pixels, 300);
  GreyPicture picture;
  std::string error;
  ASSERT_TRUE(read_picture(jpeg, kMaxPicturePixels, picture, error)) << error;
  EXPECT_EQ(picture.width, 32u);
  EXPECT_EQ(picture.height, 16u);
  EXPECT_EQ(picture.x_ppi, 300u);
  EXPECT_EQ(picture.y_ppi, 300u);
  ASSERT_EQ(picture.pixels.size(), pixels.size());
  EXPECT_LT(picture.pixels[8 * 32 + 2], 32);
  EXPECT_GT(picture.pixels[8 * 32 + 29], 224);

  EXPECT_FALSE(read_picture(jpeg, 32 * 16 - 1, picture, error));
  EXPECT_NE(error.find("32 x 16 pixels"), std::string::npos) << error;
  std::vector<std::uint8_t> damaged(jpeg.begin(), jpeg.begin() + 4);
  damaged.insert(damaged.end(), 64, 0x55);
  EXPECT_FALSE(read_picture(damaged, kMaxPicturePixels, picture, error));
  EXPECT_NE(error.find("The JPEG picture cannot be read"), std::string::npos) << error;
}

TEST(ReadPng, ColourIsLuminanceTransparencyIsWhiteAndTheResolutionIsRead) {
  // Black, red, opaque white, and a transparent black.
  const std::vector<std::uint8_t> rgba = {0, 0, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0};
  GreyPicture picture;
  std::string error;
  ASSERT_TRUE(read_png(make_png(2, 2, 4, rgba, 180), kMaxPicturePixels, picture, error)) << error;
  EXPECT_EQ(picture.width, 2u);
  EXPECT_EQ(picture.height, 2u);
  ASSERT_EQ(picture.pixels.size(), 4u);
  EXPECT_EQ(picture.pixels[0], 0);
  // Red as grey: neither black nor the white of its red channel.
  EXPECT_GT(picture.pixels[1], 40);
  EXPECT_LT(picture.pixels[1], 200);
  EXPECT_EQ(picture.pixels[2], 255);
  EXPECT_EQ(picture.pixels[3], 255);
  EXPECT_EQ(picture.x_ppi, 180u);
  EXPECT_EQ(picture.y_ppi, 180u);

  ASSERT_TRUE(read_png(make_png(1, 1, 1, {7}), kMaxPicturePixels, picture, error)) << error;
  EXPECT_EQ(picture.pixels, std::vector<std::uint8_t>{7});
  EXPECT_EQ(picture.x_ppi, 0u);
}

TEST(ReadPng, RefusesWhatIsNoPictureOrTooLarge) {
  const std::vector<std::uint8_t> png = make_png(4, 4, 1, std::vector<std::uint8_t>(16, 0));
  const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::size_t max_pixels;
    const char* message;
  };
  const Case cases[] = {
      {"no PNG", text, kMaxPicturePixels, "no PNG"},
      {"only its signature", std::vector<std::uint8_t>(png.begin(), png.begin() + 8), kMaxPicturePixels,
       "cannot be read"},
      {"cut in its data", std::vector<std::uint8_t>(png.begin(), png.end() - 20), kMaxPicturePixels, "damaged"},
      {"more pixels than allowed", png, 15, "4 x 4 pixels"},
  };
  for (const Case& c : cases) {
    GreyPicture picture;
    std::string error;
    EXPECT_FALSE(read_png(c.file, c.max_pixels, picture, error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(PlacedPicture, ScalingAndTurnPlaceThePicture) {
  // A page of 100 x 200 dots at 180 dpi with margins of 10, or none.
  PageArea margins{100, 200, 10, 10, 10, 10, 180, 180};
  PageArea borderless{100, 200, 0, 0, 0, 0, 180, 180};
  GreyPicture tall{10, 20, 0, 0, std::vector<std::uint8_t>(200, 0)};
  GreyPicture tall_180 = tall;
  tall_180.x_ppi = tall_180.y_ppi = 180;
  GreyPicture tall_18 = tall;
  tall_18.x_ppi = tall_18.y_ppi = 18;
  GreyPicture wide{20, 10, 0, 0, std::vector<std::uint8_t>(200, 0)};
  struct Case {
    const char* what;
    const GreyPicture& picture;
    const PageArea& page;
    Scaling scaling;
    Turn turn;
    std::int64_t left, top, width, height;
  };
  const Case cases[] = {
      {"fit within the margins", tall, margins, Scaling::kFit, Turn::kPortrait, 10, 20, 80, 160},
      {"fill the whole page", tall, margins, Scaling::kFill, Turn::kPortrait, 0, 0, 100, 200},
      {"own size, 200 ppi when it tells none", tall, margins, Scaling::kNone, Turn::kPortrait, 45, 91, 9, 18},
      {"auto: own size where it fits", tall_180, margins, Scaling::kAuto, Turn::kPortrait, 45, 90, 10, 20},
      {"auto: fit where it does not", tall_18, margins, Scaling::kAuto, Turn::kPortrait, 10, 20, 80, 160},
      {"auto without margins: fill", tall_18, borderless, Scaling::kAuto, Turn::kPortrait, 0, 0, 100, 200},
      {"auto-fit without margins: fit", wide, borderless, Scaling::kAutoFit, Turn::kPortrait, 0, 75, 100, 50},
      {"a wide picture turned onto a tall page", wide, margins, Scaling::kFit, Turn::kAuto, 10, 20, 80, 160},
  };
  for (const Case& c : cases) {
    const PlacedPicture placed(c.picture, c.page, c.scaling, c.turn);
    EXPECT_EQ(placed.left(), c.left) << c.what;
    EXPECT_EQ(placed.top(), c.top) << c.what;
    EXPECT_EQ(placed.width(), c.width) << c.what;
    EXPECT_EQ(placed.height(), c.height) << c.what;
    // The rows: black within the picture and on the page, white around it.
    std::vector<std::uint8_t> row(c.page.width);
    for (std::size_t y = 0; y < c.page.height; y += 7) {
      placed.row(y, row);
      for (std::size_t x = 0; x < row.size(); ++x) {
        const auto dx = static_cast<std::int64_t>(x), dy = static_cast<std::int64_t>(y);
        const bool inside = dx >= c.left && dx < c.left + c.width && dy >= c.top && dy < c.top + c.height;
        ASSERT_EQ(row[x], inside ? 0 : 255) << c.what << " at " << x << ", " << y;
      }
    }
  }
}

TEST(PlacedPicture, TurnsPutTheRightPixelsOnTop) {
  // Two pixels side by side: 0 on the left, 255 on the right, on a page
  // without margins as large as the turned picture.
  const GreyPicture picture{2, 1, 0, 0, {0, 255}};
  struct Case {
    Turn turn;
    std::size_t width, height;
    std::vector<std::uint8_t> page;  // row after row
  };
  const Case cases[] = {
      {Turn::kPortrait, 2, 1, {0, 255}},
      {Turn::kReversePortrait, 2, 1, {255, 0}},
      {Turn::kLandscape, 1, 2, {255, 0}},         // the right column on top
      {Turn::kReverseLandscape, 1, 2, {0, 255}},  // the left column on top
  };
  for (const Case& c : cases) {
    const PageArea page{c.width, c.height, 0, 0, 0, 0, 180, 180};
    const PlacedPicture placed(picture, page, Scaling::kFill, c.turn);
    std::vector<std::uint8_t> dots, row(c.width);
    for (std::size_t y = 0; y < c.height; ++y) {
      placed.row(y, row);
      dots.insert(dots.end(), row.begin(), row.end());
    }
    EXPECT_EQ(dots, c.page) << static_cast<int>(c.turn);
  }
}

int keep(void* context, std::span<const std::uint8_t> bytes) {
  auto& kept = *static_cast<std::vector<std::uint8_t>*>(context);
  kept.insert(kept.end(), bytes.begin(), bytes.end());
  return 0;
}

// A black inch square at 180 ppi, printed at its own size on A5 at 180 dpi
// from a PNG and at 360 dpi from a JPEG, twice: two pages, each drawn back by kanaprint-view's library
// with the square in the middle of the paper, an inch each way.
TEST(PrintPicture, DrawnBackWhereItWasPlacedOnceACopy) {
  const std::vector<std::uint8_t> square(180 * 180, 0);
  const std::vector<std::uint8_t> files[] = {make_png(180, 180, 1, square, 180), make_jpeg(180, 180, square, 180)};
  for (const int dpi : {180, 360}) {
    const std::vector<std::uint8_t>& file = files[dpi == 180 ? 0 : 1];
    pappl_pr_options_t options{};
    std::strcpy(options.media.size_name, "iso_a5_148x210mm");
    options.media.size_width = 14800;
    options.media.size_length = 21000;
    options.printer_resolution[0] = options.printer_resolution[1] = dpi;
    options.print_scaling = PAPPL_SCALING_AUTO;
    options.orientation_requested = IPP_ORIENT_PORTRAIT;
    options.print_color_mode = PAPPL_COLOR_MODE_BI_LEVEL;
    options.copies = 2;
    std::vector<std::uint8_t> bytes;
    int pages_done = 0;
    std::string error;
    {
      PrinterOut out(ByteSink{keep, &bytes});
      ASSERT_TRUE(print_picture(
          options, carriages()[0], file, out, [&] { ++pages_done; }, error))
          << error;
      ASSERT_EQ(out.close(), 0);
    }
    EXPECT_EQ(pages_done, 2);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0x1B);  // ESC @ at each end
    EXPECT_EQ(bytes[1], 0x40);
    EXPECT_EQ(bytes[bytes.size() - 2], 0x1B);
    EXPECT_EQ(bytes.back(), 0x40);

    view::RasterSettings raster;
    raster.mincho_file = glyphs::find_font_file(glyphs::kMinchoFamily);
    raster.gothic_file = glyphs::find_font_file(glyphs::kGothicFamily);
    raster.dpi = view::dots_per_inch_for(bytes);
    EXPECT_EQ(raster.dpi, dpi);
    raster.paper = {14800 * 360 / 2540, 21000 * 360 / 2540};
    raster.max_pages = 10;
    const view::PagePictures drawn = view::draw_pages(bytes, raster);
    ASSERT_TRUE(drawn.error.empty()) << drawn.error;
    ASSERT_EQ(drawn.page_count, 2u) << dpi;
    GreyPicture page;
    ASSERT_TRUE(read_png(drawn.pages[1].png, kMaxPicturePixels, page, error)) << error;
    std::size_t black = 0, min_x = page.width, max_x = 0, min_y = page.height, max_y = 0;
    for (std::size_t y = 0; y < page.height; ++y) {
      for (std::size_t x = 0; x < page.width; ++x) {
        if (page.pixels[y * page.width + x] >= 128) continue;
        ++black;
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
    }
    const auto inch = static_cast<std::size_t>(dpi);
    EXPECT_EQ(black, inch * inch) << dpi;
    EXPECT_EQ(max_x - min_x + 1, inch) << dpi;
    EXPECT_EQ(max_y - min_y + 1, inch) << dpi;
    // Centred on the paper to within a dot or two.
    EXPECT_NEAR(static_cast<double>(min_x + max_x) / 2, static_cast<double>(page.width) / 2, 2.0) << dpi;
    EXPECT_NEAR(static_cast<double>(min_y + max_y) / 2, static_cast<double>(page.height) / 2, 2.0) << dpi;
  }
}

// The seeds of fuzz_picture and the inputs that once failed it.
TEST(PicturePage, KeptFuzzInputsKeepTheChecks) {
  kanaprint::tests::expect_kept_inputs_pass(KANAPRINT_APP_TESTS_DIR, {"picture-corpus"}, check_picture_page);
}

ssize_t keep_raster(void* context, unsigned char* bytes, std::size_t length) {
  auto& kept = *static_cast<std::vector<std::uint8_t>*>(context);
  kept.insert(kept.end(), bytes, bytes + length);
  return static_cast<ssize_t>(length);
}

// PWG raster of `pages` A5 pages of `type` at 180 dpi, each row from `row`.
std::vector<std::uint8_t> make_raster(const char* type, int pages,
                                      const std::function<void(unsigned y, std::vector<std::uint8_t>&)>& row) {
  std::vector<std::uint8_t> bytes;
  cups_raster_t* raster = cupsRasterOpenIO(keep_raster, &bytes, CUPS_RASTER_WRITE_PWG);
  cups_page_header2_t header{};
  EXPECT_TRUE(
      cupsRasterInitPWGHeader(&header, pwgMediaForPWG("iso_a5_148x210mm"), type, 180, 180, "one-sided", "normal"));
  std::vector<std::uint8_t> line(header.cupsBytesPerLine);
  for (int page = 0; page < pages; ++page) {
    cupsRasterWriteHeader2(raster, &header);
    for (unsigned y = 0; y < header.cupsHeight; ++y) {
      row(y, line);
      cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine);
    }
  }
  cupsRasterClose(raster);
  return bytes;
}

pappl_pr_options_t a5_options() {
  pappl_pr_options_t options{};
  std::strcpy(options.media.size_name, "iso_a5_148x210mm");
  options.media.size_width = 14800;
  options.media.size_length = 21000;
  options.printer_resolution[0] = options.printer_resolution[1] = 180;
  options.print_color_mode = PAPPL_COLOR_MODE_BI_LEVEL;
  options.first_page = 1;
  options.last_page = INT_MAX;
  return options;
}

// The pages kanaprint-view draws of printer bytes at 180 dpi on the paper
// of `options`.
view::PagePictures draw_back(std::span<const std::uint8_t> bytes, const pappl_pr_options_t& options) {
  view::RasterSettings raster;
  raster.mincho_file = glyphs::find_font_file(glyphs::kMinchoFamily);
  raster.gothic_file = glyphs::find_font_file(glyphs::kGothicFamily);
  raster.dpi = 180;
  raster.paper = {options.media.size_width * 360 / 2540, options.media.size_length * 360 / 2540};
  raster.max_pages = 10;
  return view::draw_pages(bytes, raster);
}

// Grey raster pages with a black band of ten rows from row 100: as many
// pages drawn back, each with the band in its rows.
TEST(PrintRaster, PagesDrawnBackAsTheyCame) {
  const std::vector<std::uint8_t> file = make_raster("sgray_8", 2, [](unsigned y, std::vector<std::uint8_t>& line) {
    std::fill(line.begin(), line.end(), y >= 100 && y < 110 ? 0 : 255);
  });
  std::vector<std::uint8_t> bytes;
  std::string error;
  {
    PrinterOut out(ByteSink{keep, &bytes});
    ASSERT_TRUE(print_raster(a5_options(), carriages()[0], file, out, error)) << error;
    ASSERT_EQ(out.close(), 0);
  }
  const view::PagePictures drawn = draw_back(bytes, a5_options());
  ASSERT_TRUE(drawn.error.empty()) << drawn.error;
  ASSERT_EQ(drawn.page_count, 2u);
  GreyPicture page;
  ASSERT_TRUE(read_png(drawn.pages[1].png, kMaxPicturePixels, page, error)) << error;
  for (std::size_t y = 90; y < 120; ++y) {
    const bool band = y >= 100 && y < 110;
    EXPECT_EQ(page.pixels[y * page.width + page.width / 2] < 128, band) << "row " << y;
  }
}

// A 1-bit A5 page, its last column black, in a job on A4 paper: PAPPL pads
// its rows to the A4 paper with bytes of ink in 1-bit black, and the page
// is printed as wide as its own header says: the column and nothing to its
// right or below it.
TEST(PrintRaster, OneBitPageNarrowerThanThePaperPrintsNoMore) {
  cups_page_header2_t a5{};
  ASSERT_TRUE(cupsRasterInitPWGHeader(&a5, pwgMediaForPWG("iso_a5_148x210mm"), "black_1", 180, 180, "one-sided",
                                      "normal"));
  const unsigned width = a5.cupsWidth;
  const std::vector<std::uint8_t> file = make_raster("black_1", 1, [width](unsigned, std::vector<std::uint8_t>& line) {
    std::fill(line.begin(), line.end(), 0);
    line[(width - 1) / 8] = static_cast<std::uint8_t>(0x80u >> ((width - 1) % 8));
  });
  pappl_pr_options_t options = a5_options();
  std::strcpy(options.media.size_name, "iso_a4_210x297mm");
  options.media.size_width = 21000;
  options.media.size_length = 29700;
  std::vector<std::uint8_t> bytes;
  std::string error;
  {
    PrinterOut out(ByteSink{keep, &bytes});
    ASSERT_TRUE(print_raster(options, carriages()[1], file, out, error)) << error;
    ASSERT_EQ(out.close(), 0);
  }
  const view::PagePictures drawn = draw_back(bytes, options);
  ASSERT_TRUE(drawn.error.empty()) << drawn.error;
  ASSERT_EQ(drawn.page_count, 1u);
  GreyPicture page;
  ASSERT_TRUE(read_png(drawn.pages[0].png, kMaxPicturePixels, page, error)) << error;
  ASSERT_GT(page.width, width);
  std::size_t black = 0, past = 0;
  for (std::size_t y = 0; y < page.height; ++y) {
    for (std::size_t x = 0; x < page.width; ++x) {
      if (page.pixels[y * page.width + x] >= 128) continue;
      ++(x + 1 == width ? black : past);
    }
  }
  EXPECT_EQ(black, a5.cupsHeight);
  EXPECT_EQ(past, 0u);
}

// Of three like pages, those of the range asked for are printed, each as
// the page alone prints it; the others are read and dropped.
TEST(PrintRaster, PrintsThePagesAskedFor) {
  const auto band = [](unsigned y, std::vector<std::uint8_t>& line) {
    std::fill(line.begin(), line.end(), y >= 100 && y < 110 ? 0 : 255);
  };
  const auto print = [](const std::vector<std::uint8_t>& file, unsigned first, unsigned last) {
    pappl_pr_options_t options = a5_options();
    options.first_page = first;
    options.last_page = last;
    std::vector<std::uint8_t> bytes;
    std::string error;
    PrinterOut out(ByteSink{keep, &bytes});
    EXPECT_TRUE(print_raster(options, carriages()[0], file, out, error)) << error;
    out.close();
    return bytes;
  };
  const std::vector<std::uint8_t> alone = print(make_raster("sgray_8", 1, band), 1, INT_MAX);
  ASSERT_GT(alone.size(), 2 * sizeof kReset);
  const std::vector<std::uint8_t> three = make_raster("sgray_8", 3, band);
  const struct {
    unsigned first, last, pages;
  } cases[] = {{2, 2, 1}, {2, 3, 2}, {1, INT_MAX, 3}, {4, INT_MAX, 0}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> want(std::begin(kReset), std::end(kReset));
    for (unsigned page = 0; page < c.pages; ++page)
      want.insert(want.end(), alone.begin() + sizeof kReset, alone.end() - sizeof kReset);
    want.insert(want.end(), std::begin(kReset), std::end(kReset));
    EXPECT_EQ(print(three, c.first, c.last), want) << "pages " << c.first << " to " << c.last;
  }
}

TEST(PrintRaster, RefusesWhatItCannotPrint) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    const char* message;
  };
  const auto white = [](unsigned, std::vector<std::uint8_t>& line) { std::fill(line.begin(), line.end(), 255); };
  std::vector<std::uint8_t> cut = make_raster("sgray_8", 2, white);
  cut.pop_back();
  const Case cases[] = {
      {"no raster", {'h', 'e', 'l', 'l', 'o'}, "cannot be read"},
      {"colour", make_raster("srgb_8", 1, white), "in colour"},
      {"a file that ends inside its last row", cut, "end inside page 2"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    PrinterOut out(ByteSink{keep, &bytes});
    EXPECT_FALSE(print_raster(a5_options(), carriages()[0], c.file, out, error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    out.close();
  }
}

// The seeds of fuzz_raster and the inputs that once failed it.
TEST(PrintRaster, KeptFuzzInputsKeepTheChecks) {
  kanaprint::tests::expect_kept_inputs_pass(KANAPRINT_APP_TESTS_DIR, {"raster-corpus"}, check_raster_document);
}

}  // namespace
}  // namespace kanaprint::app::tests
