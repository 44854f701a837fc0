// SPDX-License-Identifier: Apache-2.0
// Every character is drawn once to learn whether the font has it, and its
// pattern is kept for when it is sent.
#include "glyphs/font_characters.h"

#include <utility>

#include "glyphs/fonts.h"

namespace kanaprint::glyphs {
namespace {

// Settles which characters the font can draw and hands out their patterns. has() opens the font on
// first use, draws the character and records the answer in two tables indexed by code point;
// draw() then copies the kept pattern, or draws it again if the store was emptied in between.
constexpr char32_t kCodePoints = 0x110000;

}  // namespace

FontCharacters::FontCharacters(int kanji_typeface, std::string font_file)
    : family_(kanji_font_family(kanji_typeface)), font_file_(std::move(font_file)) {}

// opened_ is set before the attempt, so a failed search or load is not repeated: later calls
// return false and problem_ keeps the reason.
bool FontCharacters::ready() {
  if (opened_) return usable_;
  opened_ = true;
  if (font_file_.empty()) font_file_ = find_font_file(family_);
  if (font_file_.empty()) {
    problem_ = std::string("no font of the family ") + family_;
    return false;
  }
  if (!glyphs_.open(font_file_)) {
    problem_ = glyphs_.error();
    return false;
  }
  known_.assign(kCodePoints, false);
  drawn_.assign(kCodePoints, false);
  usable_ = true;
  return true;
}

bool FontCharacters::has(char32_t c) {
  // The range test keeps the index inside the tables, which ready() sizes.
  if (c >= kCodePoints || !ready()) return false;
  if (known_[c]) return drawn_[c];
  printer::UserKanjiPattern pattern;
  const bool drawn = glyphs_.draw(c, pattern);
  known_[c] = true;
  drawn_[c] = drawn;
  if (drawn) {
    if (kept_.size() >= kMaxKept) kept_.clear();
    kept_.emplace(c, pattern);
  }
  return drawn;
}

void FontCharacters::draw(char32_t c, printer::UserKanjiPattern& pattern) {
  if (const auto kept = kept_.find(c); kept != kept_.end()) {
    pattern = kept->second;
    return;
  }
  glyphs_.draw(c, pattern);
  if (kept_.size() >= kMaxKept) kept_.clear();
  kept_.emplace(c, pattern);
}

}  // namespace kanaprint::glyphs
