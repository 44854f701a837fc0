// SPDX-License-Identifier: Apache-2.0
// The characters the printer lacks, drawn from the IPA font of the job's
// kanji typeface for the text library to send as user-defined kanji.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "glyphs/glyph_patterns.h"
#include "text/text_converter.h"

namespace kanaprint::glyphs {

// The font is found and loaded when the first character the printer lacks
// comes, so that a job without one costs nothing more.
class FontCharacters final : public text::MissingCharacters {
 public:
  // `kanji_typeface` is FS k's number (0 Mincho, 1 Gothic); `font_file`,
  // when given, is used instead of fontconfig's file for that family.
  explicit FontCharacters(int kanji_typeface, std::string font_file = {});

  bool has(char32_t c) override;
  void draw(char32_t c, printer::UserKanjiPattern& pattern) override;

  // Why nothing could be drawn: the font was not found, or not loaded.
  // Empty when it was, or when no character needed it.
  const std::string& problem() const { return problem_; }
  // The family the font was looked for in.
  const char* family() const { return family_; }

 private:
  bool ready();

  // Patterns kept for characters that come again; the whole set goes when
  // it is full, which only a text of thousands of such characters reaches.
  static constexpr std::size_t kMaxKept = 4096;

  const char* family_;
  std::string font_file_;
  bool opened_ = false;
  bool usable_ = false;
  std::string problem_;
  GlyphPatterns glyphs_;
  std::vector<bool> known_;  // by code point: whether it was looked at, and whether it was drawn
  std::vector<bool> drawn_;
  std::unordered_map<char32_t, printer::UserKanjiPattern> kept_;
};

}  // namespace kanaprint::glyphs
