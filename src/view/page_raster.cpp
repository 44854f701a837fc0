// SPDX-License-Identifier: Apache-2.0
// The pictures. Every glyph is drawn 24/180 inch high, the size of the
// printer's kanji, and centred in its cell: a kanji in its two columns, any
// other character in its one. A glyph wider than its cell (the fonts' yen
// sign, or a kanji at 15 cpi) is narrowed to fit, as the printer keeps every
// character within its cell. A user-defined kanji is drawn dot by dot from
// its pattern, in the place of a kanji of the fonts.
//
// A dot of a bit image fills its cell: as wide as its column and as tall,
// but no taller than the pin pitch. So the dots of an image at the
// picture's own resolution are its pixels, one for one, and the two passes
// of a 360 dpi band, 1/360 inch apart, fill alternate rows.
#include "view/page_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kanaprint::view {

using namespace printer;

namespace {

constexpr std::int64_t kDot = kUnitsPerInch / 180;  // 1/360 inch: the pins' pitch
constexpr std::int64_t kEm = 24 * kDot;
// FreeType takes the size in 1/64 point.
constexpr long kEmFixedPoints = kEm * 72 * 64 / kUnitsPerInch;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kFrameGrey = 150;  // lighter than what counts as ink (below 128)
constexpr int kDotEvery = 3;              // pixels from one frame dot to the next

}  // namespace

PageRaster::PageRaster(RasterSettings settings, PageWriter& writer)
    : settings_(std::move(settings)), writer_(writer) {}

PageRaster::~PageRaster() {
  for (FT_Face face : faces_) {
    if (face != nullptr) FT_Done_Face(face);
  }
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

std::int64_t PageRaster::px(std::int64_t units) const { return units * settings_.dpi / kUnitsPerInch; }

// The pixel that holds a point `dot_units` (1/1440 inch) from the page's
// edge.
std::int64_t PageRaster::dot_px(std::int64_t dot_units) const {
  return dot_units * settings_.dpi / kDotUnitsPerInch;
}

bool PageRaster::open() {
  width_ = px(settings_.paper.width);
  height_ = px(settings_.paper.height);
  if (width_ < 1 || height_ < 1) {
    error_ = "the paper is smaller than a pixel";
    return false;
  }
  if (width_ > kMaxPixels / height_) {
    error_ = "a page of " + std::to_string(width_) + " x " + std::to_string(height_) +
             " pixels is too large";
    return false;
  }
  pixels_.assign(static_cast<std::size_t>(width_ * height_), kWhite);

  if (FT_Init_FreeType(&library_) != 0) {
    error_ = "FreeType does not start";
    return false;
  }
  const std::string* files[2] = {&settings_.mincho_file, &settings_.gothic_file};
  for (int i = 0; i < 2; ++i) {
    if (FT_New_Face(library_, files[i]->c_str(), 0, &faces_[i]) != 0) {
      faces_[i] = nullptr;
      error_ = "cannot load the font " + *files[i];
      return false;
    }
    const auto dpi = static_cast<FT_UInt>(settings_.dpi);
    if (FT_Set_Char_Size(faces_[i], 0, kEmFixedPoints, dpi, dpi) != 0) {
      error_ = "cannot size the font " + *files[i];
      return false;
    }
  }
  return true;
}

void PageRaster::darken(std::int64_t x, std::int64_t y, std::uint8_t ink) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t& pixel = pixels_[static_cast<std::size_t>(y * width_ + x)];
  pixel = std::min(pixel, static_cast<std::uint8_t>(kWhite - ink));
}

// A character the fonts cannot show: the outline of a box in its cell.
void PageRaster::draw_box(const PlacedCharacter& placed) {
  const std::int64_t left = px(placed.x) + 1;
  const std::int64_t right = px(placed.x + placed.width) - 2;
  const std::int64_t bottom = px(placed.baseline);
  const std::int64_t top = bottom - px(kEm) * 3 / 4;
  for (std::int64_t x = left; x <= right; ++x) {
    darken(x, top, kWhite);
    darken(x, bottom, kWhite);
  }
  for (std::int64_t y = top; y <= bottom; ++y) {
    darken(left, y, kWhite);
    darken(right, y, kWhite);
  }
}

// The pattern's dots, each 1/180 inch square and at least a pixel, its
// columns centred in the cell and its baseline row on the baseline, as a
// kanji of the fonts 24 dots wide is drawn.
void PageRaster::draw_pattern(const PlacedCharacter& placed) {
  const std::int64_t cell_left = px(placed.x);
  const std::int64_t cell_width = px(placed.x + placed.width) - cell_left;
  const std::int64_t left = cell_left + (cell_width - px(kEm)) / 2;
  const std::int64_t top = px(placed.baseline) - px(kUserKanjiBaseline * kDot);
  for (int column = 0; column < kUserKanjiDots; ++column) {
    const std::int64_t x0 = left + px(column * kDot);
    const std::int64_t x1 = std::max(x0 + 1, left + px((column + 1) * kDot));
    for (int row = 0; row < kUserKanjiDots; ++row) {
      if (!user_kanji_dot(*placed.pattern, column, row)) continue;
      const std::int64_t y0 = top + px(row * kDot);
      const std::int64_t y1 = std::max(y0 + 1, top + px((row + 1) * kDot));
      for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) darken(x, y, kWhite);
      }
    }
  }
}

void PageRaster::character(const PlacedCharacter& placed) {
  if (placed.pattern != nullptr) {
    draw_pattern(placed);
    return;
  }
  FT_Face face = faces_[placed.face == Face::kGothic ? 1 : 0];
  const FT_UInt index = placed.character != 0 ? FT_Get_Char_Index(face, placed.character) : 0;
  FT_Fixed natural = 0;  // the glyph's advance in 1/65536 pixel
  if (index == 0 || FT_Get_Advance(face, index, FT_LOAD_NO_BITMAP, &natural) != 0) {
    draw_box(placed);
    return;
  }
  const std::int64_t cell_left = px(placed.x);
  const std::int64_t cell_width = px(placed.x + placed.width) - cell_left;
  const std::int64_t room = cell_width * 65536;
  FT_Matrix narrow = {0x10000, 0, 0, 0x10000};
  if (natural > room) narrow.xx = static_cast<FT_Fixed>(room * 65536 / natural);
  FT_Set_Transform(face, &narrow, nullptr);
  const bool loaded = FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) == 0;
  FT_Set_Transform(face, nullptr, nullptr);
  if (!loaded) {
    draw_box(placed);
    return;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  const std::int64_t advance = (slot->advance.x + 32) >> 6;
  const std::int64_t pen = cell_left + (cell_width - advance) / 2;
  const std::int64_t left = pen + slot->bitmap_left;
  const std::int64_t top = px(placed.baseline) - slot->bitmap_top;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      if (line[column] != 0) darken(left + column, top + row, line[column]);
    }
  }
}

void PageRaster::image(const PlacedImage& placed) {
  const BitImage& image = placed.image;
  constexpr std::int64_t kDotsPerUnit = kDotUnitsPerInch / kUnitsPerInch;
  const std::int64_t left = placed.at.x * kDotsPerUnit;
  const std::int64_t top = placed.at.top * kDotsPerUnit;
  const std::int64_t right = placed.at.right * kDotsPerUnit;
  const std::int64_t across = image.column_pitch();
  const std::int64_t down = std::min(across, image.pin_pitch());
  for (std::size_t column = 0; column < image.columns(); ++column) {
    const std::int64_t x0 = left + static_cast<std::int64_t>(column) * across;
    if (x0 >= right) return;  // the rest is past the right margin
    const std::int64_t px0 = dot_px(x0);
    const std::int64_t px1 = std::max(dot_px(x0 + across), px0 + 1);
    for (std::size_t pin = 0; pin < image.mode()->dots; ++pin) {
      if (!image.printed(column, pin)) continue;
      const std::int64_t y0 = top + static_cast<std::int64_t>(pin) * image.pin_pitch();
      const std::int64_t py0 = dot_px(y0);
      const std::int64_t py1 = std::max(dot_px(y0 + down), py0 + 1);
      for (std::int64_t y = py0; y < py1; ++y) {
        for (std::int64_t x = px0; x < px1; ++x) darken(x, y, kWhite);
      }
    }
  }
}

void PageRaster::draw_frame(const PageFrame& frame) {
  const std::int64_t left = px(frame.left_margin);
  const std::int64_t right = px(frame.right_margin);
  const std::int64_t bottom = std::min(px(frame.page_length), height_ - 1);
  const auto dot = [this](std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t& pixel = pixels_[static_cast<std::size_t>(y * width_ + x)];
    if (pixel == kWhite) pixel = kFrameGrey;
  };
  for (std::int64_t y = 0; y <= bottom; y += kDotEvery) {
    dot(left, y);
    dot(right, y);
  }
  for (std::int64_t x = left; x <= right; x += kDotEvery) {
    dot(x, 0);
    dot(x, bottom);
  }
}

bool PageRaster::end_page(const PageFrame& frame) {
  if (written_ >= settings_.max_pages) {
    cut_short_ = true;
    return false;
  }
  if (settings_.frame) draw_frame(frame);
  if (!writer_.write_page(written_ + 1, pixels_, static_cast<std::uint32_t>(width_),
                          static_cast<std::uint32_t>(height_))) {
    error_ = writer_.error();
    return false;
  }
  ++written_;
  std::fill(pixels_.begin(), pixels_.end(), kWhite);
  return true;
}

}  // namespace kanaprint::view
