// SPDX-License-Identifier: Apache-2.0
// A pattern is the font's em box at 24 pixels to the em, a pixel a dot: the
// glyph's baseline on the pattern's baseline row, its advance centred
// across the 24 columns (a kanji's advance is the whole em), a glyph wider
// than the em narrowed to fit it. The outline is drawn as it is, without
// hinting, by FreeType's monochrome rasterizer: a dot wherever the outline
// covers the dot's centre, and a dot kept wherever a stroke thinner than a
// dot would otherwise vanish, so the thin strokes of a Mincho face stay
// whole. kanaprint-view puts the pattern where it draws a kanji of the
// printer's own from the same font.
#include "glyphs/glyph_patterns.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace kanaprint::glyphs {
namespace {

constexpr FT_UInt kEmPixels = printer::kUserKanjiDots;
constexpr FT_Int32 kLoad = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

bool bit_of(const FT_Bitmap& bitmap, unsigned row, unsigned column) {
  const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
  return (line[column / 8] >> (7 - column % 8) & 1) != 0;
}

}  // namespace

GlyphPatterns::~GlyphPatterns() {
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

bool GlyphPatterns::open(const std::string& file) {
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    error_ = "FreeType does not start";
    return false;
  }
  if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
    face_ = nullptr;
    error_ = "cannot load the font " + file;
    return false;
  }
  if (FT_Set_Pixel_Sizes(face_, 0, kEmPixels) != 0) {
    error_ = "cannot size the font " + file;
    return false;
  }
  return true;
}

bool GlyphPatterns::draw(char32_t c, printer::UserKanjiPattern& pattern) {
  pattern.fill(0);
  if (face_ == nullptr) return false;
  const FT_UInt index = FT_Get_Char_Index(face_, c);
  FT_Fixed natural = 0;  // the glyph's advance in 1/65536 pixel
  if (index == 0 || FT_Get_Advance(face_, index, kLoad, &natural) != 0 || natural <= 0) return false;
  constexpr FT_Fixed kRoom = FT_Fixed{kEmPixels} * 65536;
  FT_Matrix narrow = {0x10000, 0, 0, 0x10000};
  if (natural > kRoom) narrow.xx = kRoom * 65536 / natural;
  FT_Set_Transform(face_, &narrow, nullptr);
  const bool loaded = FT_Load_Glyph(face_, index, kLoad) == 0;
  FT_Set_Transform(face_, nullptr, nullptr);
  if (!loaded) return false;
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return false;

  const long advance = (slot->advance.x + 32) >> 6;
  const long left = (long{kEmPixels} - advance) / 2 + slot->bitmap_left;
  const long top = printer::kUserKanjiBaseline - slot->bitmap_top;
  bool inked = false;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const long y = top + row;
    if (y < 0 || y >= printer::kUserKanjiDots) continue;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const long x = left + column;
      if (x < 0 || x >= printer::kUserKanjiDots || !bit_of(bitmap, row, column)) continue;
      printer::set_user_kanji_dot(pattern, static_cast<int>(x), static_cast<int>(y));
      inked = true;
    }
  }
  return inked;
}

}  // namespace kanaprint::glyphs
