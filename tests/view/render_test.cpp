// SPDX-License-Identifier: Apache-2.0
// The pictures, checked by what they mean rather than by the pixels of one
// font version: how many pages; on each text line, ink from the left margin
// column's cell and never past the right margin; ink in every cell that
// holds a character and none in a blank cell or a blank line; page breaks
// where the page length puts them. The expected places are worked out here
// from the commands each job sends, with the printer's rules as
// docs/kanaprint-view.md gives them: a line's baseline one line spacing
// below its print position, the first line's one line below the page top,
// a line fitting on a page while its baseline is within the page length.
#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/truncate.h"
#include "tests/support/process.h"

namespace kanaprint::view {
namespace {

using kanaprint::tests::file_exists;
using kanaprint::tests::run;
using kanaprint::tests::TempDir;

constexpr int kUnits = 360;      // the layout's unit: 1/360 inch
constexpr int kEm = 48;          // glyphs are 24/180 inch high
constexpr std::uint8_t kInk = 128;  // darker than this is ink; the frame is lighter

struct Format {
  const char* name;
  const char* paper;  // as kanaprint -ps takes it
  double width;       // inches
  double height;
  int dpi;
  std::uint8_t pitch_letter;  // 'P', 'M' or 'g'
  int column;                 // 1/360 inch: 36, 30 or 24
  int spacing;                // 1/360 inch
  bool spacing_in_180ths;     // sent as ESC 3 spacing/2, else ESC + spacing
  int left;                   // columns
  int right;
  int page_lines;   // ESC C n; 0: none
  int page_inches;  // ESC C 00 n; 0: none
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

const Format kFormats[] = {
    {"A4TenCpi", "A4", 210 / 25.4, 297 / 25.4, 180, 'P', 36, 59, false, 1, 80, 0, 0},
    {"B5TwelveCpiTwentyLines", "B5", 182 / 25.4, 257 / 25.4, 180, 'M', 30, 60, true, 5, 60, 20, 0},
    {"LetterFifteenCpiTwelveLines", "LT", 8.5, 11.0, 150, 'g', 24, 72, false, 10, 110, 12, 0},
    {"WidthByHeightFourInchPage", "8x5", 8.0, 5.0, 300, 'P', 36, 90, true, 3, 40, 0, 4},
    {"A5OddColumns", "a5", 148 / 25.4, 210 / 25.4, 120, 'P', 36, 120, false, 2, 39, 0, 0},
};

// A character cell that should hold ink, or stay blank.
struct Cell {
  int x;      // 1/360 inch
  int width;
  bool ink;
};

struct Row {
  int page;
  int line;  // on its page, from 0
  std::vector<Cell> cells;
};

// Builds a job's bytes and, beside them, where its characters must land.
class Job {
 public:
  explicit Job(const Format& f) : f_(f) {
    add({0x1B, 0x40, 0x1B, f.pitch_letter});  // ESC @ initialise, pitch
    if (f.spacing_in_180ths) {
      add({0x1B, 0x33, static_cast<std::uint8_t>(f.spacing / 2)});  // ESC 3 n  n/180 inch
    } else {
      add({0x1B, 0x2B, static_cast<std::uint8_t>(f.spacing)});  // ESC + n  n/360 inch
    }
    page_length_ = std::min(kanaprint::truncate_to_int(f.height * kUnits), 22 * kUnits);
    if (f.page_lines != 0) {
      add({0x1B, 0x43, static_cast<std::uint8_t>(f.page_lines)});  // ESC C n  page length in lines
      page_length_ = f.page_lines * f.spacing;
    }
    if (f.page_inches != 0) {
      add({0x1B, 0x43, 0x00, static_cast<std::uint8_t>(f.page_inches)});  // ESC C 00 n  in inches
      page_length_ = f.page_inches * kUnits;
    }
    add({0x1B, 0x6C, static_cast<std::uint8_t>(f.left)});   // ESC l n  left margin
    add({0x1B, 0x51, static_cast<std::uint8_t>(f.right)});  // ESC Q n  right margin
    add({0x1B, 0x44});  // ESC D  tab stops every 8 columns at this pitch
    for (std::uint8_t stop = 8; stop <= 120; stop += 8) add({stop});
    add({0x00});
    x_ = f.left * f.column;
    open_row();
  }

  int lines_per_page() const { return page_length_ / f_.spacing; }
  int columns() const { return f_.right - f_.left; }

  void text(const std::string& ascii) {
    for (const char c : ascii) {
      bytes_.push_back(c);
      place(f_.column, c != ' ');
    }
  }
  void katakana(std::initializer_list<std::uint8_t> codes) {
    for (const std::uint8_t b : codes) {
      bytes_.push_back(static_cast<char>(b));
      place(f_.column, b != 0x20);
    }
  }
  // JIS codes; 2121 is the ideographic space.
  void kanji(std::initializer_list<int> codes) {
    add({0x1C, 0x26});  // FS &  kanji mode on
    for (const int code : codes) {
      add({static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF)});
      place(2 * f_.column, code != 0x2121);
    }
    add({0x1C, 0x2E});  // FS .  kanji mode off
  }
  void line_feed() {
    add({0x0A});
    next_line();
  }
  void form_feed() {
    add({0x0C});
    next_page();
  }
  // To the next stop of the eight-column ones the job sets.
  void tab() {
    add({0x09});
    const int from = x_ - f_.left * f_.column;
    x_ = f_.left * f_.column + (from / (8 * f_.column) + 1) * 8 * f_.column;
  }
  void vertical_tab_stops(std::initializer_list<int> lines) {
    add({0x1B, 0x42});  // ESC B  vertical tab stops
    for (const int line : lines) add({static_cast<std::uint8_t>(line)});
    add({0x00});
    vertical_stops_ = lines;
  }
  void vertical_tab() {
    add({0x0B});
    for (const int stop : vertical_stops_) {
      if (stop > line_) {
        line_ = stop;
        x_ = f_.left * f_.column;
        open_row();
        return;
      }
    }
    next_page();
  }
  // FF and ESC @, as kanaprint ends a job.
  void finish() {
    form_feed();
    add({0x1B, 0x40});
  }

  const std::string& bytes() const { return bytes_; }
  const std::vector<Row>& rows() const { return rows_; }
  // Pages ended by a form feed or by the page length, and the page the
  // printer still holds when something is printed on it.
  int pages() const {
    const bool held = std::any_of(rows_.begin(), rows_.end(),
                                  [this](const Row& r) { return r.page == page_ && !r.cells.empty(); });
    return page_ + (held ? 1 : 0);
  }
  int page_length() const { return page_length_; }

 private:
  void add(std::initializer_list<std::uint8_t> b) {
    for (const std::uint8_t v : b) bytes_.push_back(static_cast<char>(v));
  }
  void place(int width, bool ink) {
    if (x_ + width > f_.right * f_.column && x_ > f_.left * f_.column) next_line();
    rows_.back().cells.push_back({x_, width, ink});
    x_ += width;
  }
  void next_line() {
    ++line_;
    x_ = f_.left * f_.column;
    if ((line_ + 1) * f_.spacing > page_length_) {
      next_page();
      return;
    }
    open_row();
  }
  void next_page() {
    ++page_;
    line_ = 0;
    x_ = f_.left * f_.column;
    open_row();
  }
  void open_row() { rows_.push_back({page_, line_, {}}); }

  const Format& f_;
  std::string bytes_;
  std::vector<Row> rows_;
  std::vector<int> vertical_stops_;
  int page_length_ = 0;
  int page_ = 0;
  int line_ = 0;
  int x_ = 0;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> grey;
  std::uint8_t at(int x, int y) const {
    return grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
  bool ink(int x, int y) const { return at(x, y) < kInk; }
};

Picture read_png(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    ADD_FAILURE() << "cannot read " << path << ": " << image.message;
    return picture;
  }
  image.format = PNG_FORMAT_GRAY;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.grey.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.grey.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
  }
  return picture;
}

std::string page_file(const TempDir& dir, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "page-%03d.png", number);
  return dir.path(name);
}

// The rows of pixels a line's glyphs may cover, around its baseline.
struct Band {
  int top;
  int bottom;
};

class Geometry {
 public:
  Geometry(const Format& f) : f_(f) {}
  int px(int units) const { return units * f_.dpi / kUnits; }
  Band band(int line) const {
    const int baseline = px((line + 1) * f_.spacing);
    return {baseline - px(kEm * 9 / 10), baseline + px(kEm * 3 / 20)};
  }

 private:
  const Format& f_;
};

bool ink_in(const Picture& p, int left, int right, Band band) {
  for (int y = std::max(band.top, 0); y <= std::min(band.bottom, p.height - 1); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, p.width); ++x) {
      if (p.ink(x, y)) return true;
    }
  }
  return false;
}

// The leftmost and rightmost ink in the band, or -1.
std::pair<int, int> ink_span(const Picture& p, Band band) {
  int first = -1;
  int last = -1;
  for (int y = std::max(band.top, 0); y <= std::min(band.bottom, p.height - 1); ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!p.ink(x, y)) continue;
      if (first < 0 || x < first) first = x;
      last = std::max(last, x);
    }
  }
  return {first, last};
}

// A job that touches every rule: a text line, a blank line, kanji with an
// ideographic space, half-width katakana and the yen sign, a tab, a text
// line and a kanji line longer than the margins, lines past the page
// length, a form feed and a vertical tab.
Job sample_job(const Format& f) {
  Job job(f);
  job.text("HELLO 123");
  job.line_feed();
  job.line_feed();                              // a blank line
  job.kanji({0x467C, 0x4B5C, 0x2121, 0x386C});  // 日本　語
  job.line_feed();
  job.katakana({0xB1, 0xB2, 0x20, 0x5C});  // ｱｲ ¥
  job.line_feed();
  job.tab();
  job.text("TAB");
  job.line_feed();
  job.text(std::string(static_cast<std::size_t>(job.columns() + 5), 'W'));  // wraps once
  job.line_feed();
  for (int i = 0; i < job.columns() / 2 + 2; ++i) job.kanji({0x3441});  // 漢, wraps once
  job.line_feed();
  for (int i = 0; job.rows().back().page == 0; ++i) {
    job.text("LINE " + std::to_string(i));
    job.line_feed();
  }
  job.text("NEXT PAGE");
  job.form_feed();
  job.vertical_tab_stops({3, 6});
  job.text("AFTER FF");
  job.vertical_tab();
  job.text("AT LINE 3");
  job.finish();
  return job;
}

class Render : public ::testing::TestWithParam<Format> {};

TEST_P(Render, PagesLinesAndMarginsAreWhereTheCommandsPutThem) {
  const Format& f = GetParam();
  const Job job = sample_job(f);
  const Geometry g(f);
  TempDir dir;
  kanaprint::tests::Run view;
  view.program = KANAPRINT_VIEW_BINARY;
  view.args = {"--out", dir.dir(), "-ps", f.paper, "--dpi", std::to_string(f.dpi)};
  view.input = job.bytes();
  const auto result = run(view);
  ASSERT_EQ(result.status, 0) << result.err;

  const int pages = job.pages();
  ASSERT_EQ(pages, 3);
  for (int page = 1; page <= pages; ++page) ASSERT_TRUE(file_exists(page_file(dir, page))) << page;
  EXPECT_FALSE(file_exists(page_file(dir, pages + 1)));

  const int left = g.px(f.left * f.column);
  const int right = g.px(f.right * f.column);
  const int column = g.px(f.column);
  for (int page = 0; page < pages; ++page) {
    const Picture picture = read_png(page_file(dir, page + 1));
    ASSERT_FALSE(picture.grey.empty());
    EXPECT_NEAR(picture.width, f.width * f.dpi, 1.0);
    EXPECT_NEAR(picture.height, f.height * f.dpi, 1.0);

    std::vector<bool> covered(static_cast<std::size_t>(picture.height), false);
    for (const Row& row : job.rows()) {
      if (row.page != page) continue;
      const Band band = g.band(row.line);
      SCOPED_TRACE(::testing::Message() << "page " << page + 1 << " line " << row.line);
      const bool any_ink = std::any_of(row.cells.begin(), row.cells.end(), [](const Cell& c) { return c.ink; });
      if (any_ink) {
        for (int y = std::max(band.top, 0); y <= std::min(band.bottom, picture.height - 1); ++y) {
          covered[static_cast<std::size_t>(y)] = true;
        }
      }
      const auto [first, last] = ink_span(picture, band);
      if (!any_ink) {
        EXPECT_EQ(first, -1) << "ink on a blank line";
        continue;
      }
      const int first_cell = g.px(row.cells.front().x);
      EXPECT_GE(first, first_cell) << "ink left of the line's first cell";
      EXPECT_LT(first, first_cell + column) << "the line's ink starts past its first cell";
      EXPECT_GE(first, left) << "ink left of the left margin";
      EXPECT_LE(last, right) << "ink past the right margin";
      for (const Cell& cell : row.cells) {
        const int x0 = g.px(cell.x);
        const int x1 = g.px(cell.x + cell.width);
        // A blank cell may take a glyph's anti-aliased edge from its neighbour.
        const bool ink = cell.ink ? ink_in(picture, x0, x1, band) : ink_in(picture, x0 + 1, x1 - 1, band);
        EXPECT_EQ(ink, cell.ink) << "cell at column " << cell.x / f.column
                                 << (cell.ink ? " has no ink" : " is not blank");
      }
    }
    // No ink anywhere else: a line on a wrong page or at a wrong height shows here.
    for (int y = 0; y < picture.height; ++y) {
      if (covered[static_cast<std::size_t>(y)]) continue;
      ASSERT_FALSE(ink_in(picture, 0, picture.width, {y, y})) << "stray ink on page " << page + 1 << " at y " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, Render, ::testing::ValuesIn(kFormats),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Render, FirstPageHoldsAsManyLinesAsThePageLength) {
  const Format& f = kFormats[1];  // ESC C 20
  Job job(f);
  for (int i = 0; i < 2 * job.lines_per_page() + 1; ++i) {
    job.text("L" + std::to_string(i));
    job.line_feed();
  }
  TempDir dir;
  kanaprint::tests::Run view;
  view.program = KANAPRINT_VIEW_BINARY;
  view.args = {"--out", dir.dir(), "-ps", f.paper};
  view.input = job.bytes();
  ASSERT_EQ(run(view).status, 0);
  // 41 lines of 20 a page: pages of 20, 20 and 1 line; the last one without a
  // form feed still comes out, as the page the printer holds.
  EXPECT_TRUE(file_exists(page_file(dir, 3)));
  EXPECT_FALSE(file_exists(page_file(dir, 4)));
  const Geometry g(f);
  const Picture last = read_png(page_file(dir, 3));
  EXPECT_TRUE(ink_in(last, 0, last.width, g.band(0)));
  EXPECT_FALSE(ink_in(last, 0, last.width, g.band(1)));
}

TEST(Render, FrameIsDottedAtTheMarginsAndLighterThanInk) {
  const Format& f = kFormats[0];
  Job job(f);
  job.text("X");
  job.finish();
  TempDir dir;
  kanaprint::tests::Run view;
  view.program = KANAPRINT_VIEW_BINARY;
  view.args = {"--out", dir.dir(), "--frame"};
  view.input = job.bytes();
  ASSERT_EQ(run(view).status, 0);
  const Picture p = read_png(page_file(dir, 1));
  const Geometry g(f);
  int left_dots = 0;
  int right_dots = 0;
  for (int y = 0; y < p.height; ++y) {
    left_dots += p.at(g.px(f.left * f.column), y) < 255 ? 1 : 0;
    right_dots += p.at(g.px(f.right * f.column), y) < 255 ? 1 : 0;
    EXPECT_FALSE(p.ink(g.px(f.right * f.column), y));
  }
  EXPECT_GT(left_dots, p.height / 8);
  EXPECT_GT(right_dots, p.height / 8);
}

TEST(Render, StreamWithNothingPrintedMakesNoPage) {
  TempDir dir;
  kanaprint::tests::Run view;
  view.program = KANAPRINT_VIEW_BINARY;
  view.args = {"--out", dir.dir()};
  view.input = "\x1B\x40\x0A\x0A";
  const auto result = run(view);
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(file_exists(page_file(dir, 1)));
  EXPECT_NE(result.err.find("nothing is printed"), std::string::npos) << result.err;
}

TEST(Render, PagesOfAnEarlierLongerRunAreRemoved) {
  TempDir dir;
  kanaprint::tests::Run view;
  view.program = KANAPRINT_VIEW_BINARY;
  view.args = {"--out", dir.dir()};
  view.input = "A\x0C" "B\x0C" "C\x0C";
  ASSERT_EQ(run(view).status, 0);
  ASSERT_TRUE(file_exists(page_file(dir, 3)));
  view.input = "A\x0C";
  ASSERT_EQ(run(view).status, 0);
  EXPECT_TRUE(file_exists(page_file(dir, 1)));
  EXPECT_FALSE(file_exists(page_file(dir, 2)));
}

// The PPD's PageSize names and the filter's paper texts give the same
// pages: 10 dpi, so a page is its size in tenths of an inch (cut down).
TEST(Render, PaperNamesOfThePpdGiveTheirSizes) {
  struct PaperCase {
    const char* name;
    int width;
    int height;
  };
  const PaperCase cases[] = {
      {"Letter", 85, 110},  {"legal", 85, 140}, {"Executive", 72, 105}, {"TABLOID", 110, 170},
      {"LT", 85, 110},      {"8.5x11", 85, 110}, {"329x483mm", 129, 190},  // A3+, not 329 inches
      {"EnvDL", 43, 86},    {"a4", 82, 116},
  };
  for (const PaperCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    kanaprint::tests::Run view;
    view.program = KANAPRINT_VIEW_BINARY;
    view.args = {"--out", dir.dir(), "-ps", c.name, "--dpi", "10"};
    view.input = "A\x0C";
    const auto result = run(view);
    ASSERT_EQ(result.status, 0) << result.err;
    const Picture picture = read_png(page_file(dir, 1));
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
  }
}

// Bit images: each case a stream on a 2 x 1 inch page ended by a form
// feed, the picture's resolution, and every pixel that must be black (by
// rows of x ranges); every other pixel of the page must be white.
struct Span {
  int y;
  int x0;  // first black pixel
  int x1;  // past the last
};

struct ImageCase {
  const char* name;
  const char* stream;  // hex
  int dpi;
  std::vector<Span> black;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

const ImageCase kImageCases[] = {
    // Columns of 1/180 inch, pins 1/180 inch apart, the top pin the high bit.
    {"TripleDensityDotsArePixelsAt180Dpi", "1B 2A 27 02 00  80 00 01  40 00 00", 180,
     {{0, 0, 1}, {1, 1, 2}, {23, 0, 1}}},
    {"TripleDensityDotsAreTwoByTwoAt360Dpi", "1B 2A 27 02 00  80 00 01  40 00 00", 360,
     {{0, 0, 2}, {1, 0, 2}, {2, 2, 4}, {3, 2, 4}, {46, 0, 2}, {47, 0, 2}}},
    // The two passes of a band, 1/360 inch apart, fill alternate rows.
    {"HexDensityPassesFillAlternateRows",
     "1B 55 01  1B 2A 28 03 00  80 00 00  00 00 00  80 00 01  0D  1B 2B 01 0A  1B 2A 28 02 00  00 00 00  C0 00 00  0D",
     360, {{0, 0, 1}, {0, 2, 3}, {1, 1, 2}, {3, 1, 2}, {46, 2, 3}}},
    {"HexDensityLeavesOutTheDotAfterADot", "1B 2A 28 03 00  80 00 00  80 00 00  80 00 00", 360, {{0, 0, 1}}},
    // 8-dot modes: pins 1/60 inch apart.
    {"SingleDensityEightDots", "1B 2A 00 02 00  A0 01", 180,
     {{0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {6, 0, 3}, {7, 0, 3}, {8, 0, 3}, {21, 3, 6}, {22, 3, 6}, {23, 3, 6}}},
    // ESC $ 12: 12/60 inch across; ESC J 6: 6/180 inch down.
    {"ImageIsAtThePrintPosition", "1B 24 0C 00  1B 4A 06  1B 2A 27 01 00  80 00 00", 180, {{6, 36, 37}}},
    // ESC Q 1: the right margin 1/10 inch in, at 18 pixels; columns from it on are cut.
    {"ImageIsCutAtTheRightMargin",
     "1B 51 01  1B 2A 27 14 00  80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00"
     "  80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00 80 00 00",
     180, {{0, 0, 18}}},
    {"ImageThatFollowsAnImageStartsWhereItEnded", "1B 2A 27 01 00  80 00 00  1B 2A 28 02 00  00 00 00  80 00 00", 360,
     {{0, 0, 2}, {0, 3, 4}, {1, 0, 2}}},
    {"UnknownModeIsNotDrawn", "1B 2A 05 01 00 FF", 180, {}},
};

class ImageRender : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageRender, DotsAreWhereTheCommandsPutThem) {
  const ImageCase& c = GetParam();
  TempDir dir;
  kanaprint::tests::Run view;
  view.program = KANAPRINT_VIEW_BINARY;
  view.args = {"--out", dir.dir(), "-ps", "2x1", "--dpi", std::to_string(c.dpi)};
  view.input = kanaprint::tests::unhex(c.stream) + "\x0C";
  const auto result = run(view);
  ASSERT_EQ(result.status, 0) << result.err;
  const Picture p = read_png(page_file(dir, 1));
  ASSERT_EQ(p.width, 2 * c.dpi);
  ASSERT_EQ(p.height, c.dpi);
  std::vector<std::uint8_t> want(static_cast<std::size_t>(p.width * p.height), 255);
  for (const Span& span : c.black) {
    for (int x = span.x0; x < span.x1; ++x) want[static_cast<std::size_t>(span.y * p.width + x)] = 0;
  }
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      ASSERT_EQ(p.at(x, y), want[static_cast<std::size_t>(y * p.width + x)]) << "pixel " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BitImages, ImageRender, ::testing::ValuesIn(kImageCases),
                         [](const auto& row) { return std::string(row.param.name); });

// What the folder holds, name by name.
std::set<std::string> entries(const TempDir& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.dir().c_str());
  if (d == nullptr) return names;
  for (const dirent* e = readdir(d); e != nullptr; e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(d);
  return names;
}

bool is_link(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A link planted at a page's name is replaced, and its target keeps its
// bytes; of the pages past the last, only regular files are removed, and
// the walk goes on past what stays. No new file is left behind.
TEST(Render, PlantedLinksAreReplacedNeverWrittenThrough) {
  TempDir outside;
  TempDir dir;
  const std::string victim = outside.path("victim");
  kanaprint::tests::write_file(victim, "keep");
  ASSERT_EQ(symlink(victim.c_str(), page_file(dir, 1).c_str()), 0);
  ASSERT_EQ(symlink(outside.path("made-by-the-viewer").c_str(), page_file(dir, 2).c_str()), 0);
  kanaprint::tests::write_file(page_file(dir, 3), "old page");
  ASSERT_EQ(symlink(victim.c_str(), page_file(dir, 4).c_str()), 0);
  ASSERT_EQ(mkdir(page_file(dir, 5).c_str(), 0755), 0);
  kanaprint::tests::write_file(page_file(dir, 6), "old page");
  kanaprint::tests::write_file(page_file(dir, 8), "past the gap");

  kanaprint::tests::Run view;
  view.program = KANAPRINT_VIEW_BINARY;
  view.args = {"--out", dir.dir(), "--dpi", "10"};
  view.input = "A\x0C" "B\x0C";
  const auto result = run(view);
  ASSERT_EQ(result.status, 0) << result.err;

  EXPECT_EQ(kanaprint::tests::read_file(victim), "keep");
  EXPECT_FALSE(file_exists(outside.path("made-by-the-viewer")));
  for (int page : {1, 2}) {
    EXPECT_FALSE(is_link(page_file(dir, page))) << page;
    EXPECT_GT(read_png(page_file(dir, page)).width, 0) << page;
  }
  EXPECT_TRUE(is_link(page_file(dir, 4)));
  EXPECT_EQ(entries(dir), (std::set<std::string>{"page-001.png", "page-002.png", "page-004.png",
                                                 "page-005.png", "page-008.png"}));
  for (const char* stays : {"page-004.png is no page file", "page-005.png is no page file"}) {
    EXPECT_NE(result.err.find(stays), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace kanaprint::view
