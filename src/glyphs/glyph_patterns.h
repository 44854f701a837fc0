// SPDX-License-Identifier: Apache-2.0
// The glyphs of a font drawn as the printer's user-defined kanji: each
// character a 24 x 24 dot pattern for FS 2, fitted to the cell as the
// printer's own kanji are.
#pragma once

#include <string>

#include "printer/user_kanji.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kanaprint::glyphs {

class GlyphPatterns {
 public:
  GlyphPatterns() = default;
  ~GlyphPatterns();
  GlyphPatterns(const GlyphPatterns&) = delete;
  GlyphPatterns& operator=(const GlyphPatterns&) = delete;

  // Loads the font of `file`; false, with error() set, when it cannot.
  bool open(const std::string& file);
  const std::string& error() const { return error_; }

  // Draws `c` into `pattern` (all its dots set anew) and returns true; false
  // when the font has no glyph for `c`, or its glyph takes no room (a
  // combining mark) or inks no dot (a space): such a glyph is no character
  // of its own in a cell.
  bool draw(char32_t c, printer::UserKanjiPattern& pattern);

 private:
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  std::string error_;
};

}  // namespace kanaprint::glyphs
