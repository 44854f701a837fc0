// SPDX-License-Identifier: Apache-2.0
// Names with characters beyond JIS X 0208 through texttokanaprint, read
// back as kanaprint-view reads a stream: in its trace each character is
// defined once before its first line and printed as its code in a kanji
// run; in its pictures each cell holds the font's glyph at the printer's
// size, dot for dot. With Gaiji=False the filter prints what it printed
// without user-defined kanji, byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "glyphs/fonts.h"
#include "glyphs/glyph_patterns.h"
#include "printer/page_layout.h"
#include "tests/support/in_memory.h"
#include "tests/support/process.h"
#include "view/page_raster.h"
#include "view/trace.h"

namespace kanaprint {
namespace {

using printer::kUserKanjiBaseline;
using printer::kUserKanjiDots;
using printer::UserKanjiPattern;
using tests::hex;

// Two names, circled numbers and a company, the first name again, and an
// emoji that no font of the printer's has.
const std::string kNames = "髙橋様\n山﨑様\n①②③\n㈱かなプリント\n髙橋\U0001F363\n";
// The characters among them printed as user-defined kanji, in order.
const std::u32string kDrawn = U"髙﨑①②③㈱髙";
constexpr std::size_t kDistinct = 6;

tests::Result filter(const std::string& options, const std::string& text) {
  setenv("PPD", KANAPRINT_PPD, 1);
  const auto r = tests::run(
      {.args = {"7", "user", "title", "1", options}, .input = text, .argv0 = "kanji", .program = TEXTTOKANAPRINT});
  unsetenv("PPD");
  return r;
}

std::string trace_of(const std::string& bytes) {
  tests::MemoryStream out;
  view::write_trace(tests::bytes_of(bytes), out.get());
  return out.text();
}

TEST(Gaiji, TraceShowsOneDefinitionEachBeforeItsFirstUse) {
  const auto r = filter("", kNames);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("WARNING: 7 characters downloaded as user-defined kanji (U+9AD9 U+FA11 U+2460 U+2461 "
                       "U+2462), 0 characters printed as stand-ins, 1 printed as the geta mark (U+1F363), 0 "
                       "control characters left out\n"),
            std::string::npos)
      << r.err;

  std::map<std::string, std::size_t> defined;  // code: its trace line
  std::vector<std::string> used;               // codes in the order printed
  bool kanji_mode = false;
  bool line_begun = false;  // something printed since the last line feed
  for (const std::string& line : tests::lines_of(trace_of(r.out))) {
    const std::string words = line.substr(line.find_first_not_of(' ', line.find("  ", 8)));  // after the bytes
    if (words.starts_with("FS &  ")) kanji_mode = true;
    if (words.starts_with("FS .  ")) kanji_mode = false;
    if (words.starts_with("LF  ")) line_begun = false;
    if (words.starts_with("text ") || words.starts_with("kanji ")) line_begun = true;
    if (words.starts_with("FS 2  ")) {
      EXPECT_NE(words.find("  define user kanji 77 "), std::string::npos) << "no redefinition: " << line;
      EXPECT_FALSE(kanji_mode) << line;
      EXPECT_FALSE(line_begun) << "defined before its line: " << line;
      EXPECT_TRUE(defined.emplace(words.substr(27, 2), used.size()).second) << "defined twice: " << line;
    }
    if (words.starts_with("user kanji 77 ")) {
      EXPECT_TRUE(kanji_mode) << line;
      EXPECT_EQ(words.find("not defined"), std::string::npos) << line;
      used.push_back(words.substr(14, 2));
      line_begun = true;
    }
  }
  EXPECT_EQ(defined.size(), kDistinct);
  ASSERT_EQ(used.size(), kDrawn.size());
  EXPECT_EQ(used.front(), used.back()) << "髙 keeps its code";
  for (const auto& [code, uses_before] : defined) {
    const auto first_use = std::find(used.begin(), used.end(), code);
    ASSERT_NE(first_use, used.end()) << "77 " << code << " is printed";
    EXPECT_GE(first_use - used.begin(), static_cast<std::ptrdiff_t>(uses_before))
        << "77 " << code << " is first printed after its definition";
  }
}

// A page's pixels, as the raster hands them on.
class Picture final : public view::PageWriter {
 public:
  bool write_page(std::size_t, std::span<const std::uint8_t> pixels, std::uint32_t width,
                  std::uint32_t) override {
    if (pixels_.empty()) {
      pixels_.assign(pixels.begin(), pixels.end());
      width_ = width;
    }
    return true;
  }
  const std::string& error() const override { return error_; }
  bool ink(std::int64_t x, std::int64_t y) const {
    return pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] < 128;
  }

 private:
  std::vector<std::uint8_t> pixels_;
  std::size_t width_ = 0;
  std::string error_;
};

struct UserKanjiCell {
  printer::PlacedCharacter placed;
  UserKanjiPattern pattern;
};

// Draws every page into `raster` and keeps where each user-defined kanji
// went, with its pattern.
class Drawing final : public printer::PageSink {
 public:
  explicit Drawing(view::PageRaster& raster) : raster_(raster) {}
  void character(const printer::PlacedCharacter& placed) override {
    if (placed.pattern != nullptr) cells.push_back({placed, *placed.pattern});
    raster_.character(placed);
  }
  bool end_page(const printer::PageFrame& frame) override { return raster_.end_page(frame); }
  std::vector<UserKanjiCell> cells;

 private:
  view::PageRaster& raster_;
};

view::RasterSettings raster_settings(int dpi) {
  view::RasterSettings s;
  s.mincho_file = glyphs::find_font_file(glyphs::kMinchoFamily);
  s.gothic_file = glyphs::find_font_file(glyphs::kGothicFamily);
  s.dpi = dpi;
  s.paper = {2976, 4209};  // A4
  s.max_pages = 1;
  return s;
}

TEST(Gaiji, PreviewCellsAreTheFontsGlyphsDotForDot) {
  const auto r = filter("", kNames);
  ASSERT_EQ(r.status, 0) << r.err;
  glyphs::GlyphPatterns font;
  ASSERT_TRUE(font.open(glyphs::find_font_file(glyphs::kMinchoFamily))) << font.error();

  for (const int dpi : {180, 360}) {
    Picture picture;
    view::PageRaster raster(raster_settings(dpi), picture);
    ASSERT_TRUE(raster.open()) << raster.error();
    Drawing drawing(raster);
    printer::lay_out_pages(tests::bytes_of(r.out), raster_settings(dpi).paper, drawing);
    ASSERT_EQ(drawing.cells.size(), kDrawn.size());

    const auto px = [dpi](std::int64_t units) { return units * dpi / 360; };
    const std::int64_t dot = dpi / 180;
    for (std::size_t i = 0; i < kDrawn.size(); ++i) {
      UserKanjiPattern glyph;
      ASSERT_TRUE(font.draw(kDrawn[i], glyph));
      const UserKanjiCell& cell = drawing.cells[i];
      EXPECT_EQ(cell.pattern, glyph) << "character " << i;
      // The cell, and a margin around the pattern's 24 dots: each pixel is
      // ink just where the glyph has a dot.
      const std::int64_t cell_left = px(cell.placed.x);
      const std::int64_t cell_right = px(cell.placed.x + cell.placed.width);
      const std::int64_t left = cell_left + (cell_right - cell_left - kUserKanjiDots * dot) / 2;
      const std::int64_t top = px(cell.placed.baseline) - kUserKanjiBaseline * dot;
      std::size_t wrong = 0;
      for (std::int64_t y = top - 2 * dot; y < top + (kUserKanjiDots + 2) * dot; ++y) {
        for (std::int64_t x = cell_left; x < cell_right; ++x) {
          const std::int64_t column = (x - left) / dot, row = (y - top) / dot;
          const bool inside = x >= left && y >= top && column < kUserKanjiDots && row < kUserKanjiDots;
          const bool want = inside && printer::user_kanji_dot(glyph, static_cast<int>(column), static_cast<int>(row));
          if (picture.ink(x, y) != want) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0u) << "character " << i << " at " << dpi << " dpi";
    }
  }
}

// The same cells as kanaprint-view draws a kanji of the printer's own from
// the font: the same glyph at the same size in the same place, but for
// the edges that its grey, hinted drawing puts elsewhere.
TEST(Gaiji, PreviewCellsMatchTheViewersOwnGlyphs) {
  const auto r = filter("", kNames);
  ASSERT_EQ(r.status, 0) << r.err;
  Picture picture;
  view::PageRaster raster(raster_settings(180), picture);
  ASSERT_TRUE(raster.open()) << raster.error();
  Drawing drawing(raster);
  printer::lay_out_pages(tests::bytes_of(r.out), raster_settings(180).paper, drawing);
  ASSERT_EQ(drawing.cells.size(), kDrawn.size());

  Picture own;
  view::PageRaster own_raster(raster_settings(180), own);
  ASSERT_TRUE(own_raster.open()) << own_raster.error();
  for (std::size_t i = 0; i < kDrawn.size(); ++i) {
    printer::PlacedCharacter placed = drawing.cells[i].placed;
    placed.character = kDrawn[i];
    placed.pattern = nullptr;
    own_raster.character(placed);
  }
  own_raster.end_page({0, 2976, 4209});
  for (std::size_t i = 0; i < kDrawn.size(); ++i) {
    const printer::PlacedCharacter& placed = drawing.cells[i].placed;
    std::size_t both = 0, either = 0;
    for (std::int64_t y = placed.baseline / 2 - 26; y < placed.baseline / 2 + 6; ++y) {
      for (std::int64_t x = placed.x / 2; x < (placed.x + placed.width) / 2; ++x) {
        if (picture.ink(x, y) && own.ink(x, y)) ++both;
        if (picture.ink(x, y) || own.ink(x, y)) ++either;
      }
    }
    // Measured: 78 to 96 in a hundred; a glyph a pixel off, or another
    // glyph, shares far fewer.
    EXPECT_GE(both * 10, either * 7) << "character " << i << ": " << both << " of " << either << " pixels shared";
  }
}

// The patterns come from the font of the job's kanji typeface.
TEST(Gaiji, GothicTypefaceGivesGothicGlyphs) {
  const auto r = filter("KanjiFont=Gothic", "髙\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t at = r.out.find("\x1C\x32\x77\x21");
  ASSERT_NE(at, std::string::npos) << hex(r.out);
  glyphs::GlyphPatterns gothic;
  ASSERT_TRUE(gothic.open(glyphs::find_font_file(glyphs::kGothicFamily))) << gothic.error();
  UserKanjiPattern glyph;
  ASSERT_TRUE(gothic.draw(U'髙', glyph));
  EXPECT_EQ(hex(r.out.substr(at + 4, glyph.size())), hex(std::string(glyph.begin(), glyph.end())));
}

// Without user-defined kanji: the stand-ins and geta marks of the text
// path, the bytes kanaprint prints for them, and the warning without a
// word of user-defined kanji.
TEST(Gaiji, OffPrintsTheStandInsAndGetaMarksByteForByte) {
  const auto r = filter("Gaiji=False", kNames);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string euc =
      tests::iconv_convert("EUC-JP", "UTF-8", "〓橋様\n山〓様\n(1)(2)(3)\n(株)かなプリント\n〓橋〓\n");
  const auto want = tests::run({.args = {"-ls", "12.000001"}, .input = euc});
  ASSERT_EQ(want.status, 0) << want.err;
  EXPECT_EQ(hex(r.out), hex(want.out));
  EXPECT_NE(r.err.find("WARNING: 4 characters printed as stand-ins (U+2460 U+2461 U+2462 U+3231), 4 printed as "
                       "the geta mark (U+9AD9 U+FA11 U+1F363), 0 control characters left out\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace kanaprint
