// SPDX-License-Identifier: Apache-2.0
// Glyphs of the IPA fonts as user-defined kanji: which characters a font
// draws, where a glyph lands in the 24 x 24 dots, and the font found for
// the job's kanji typeface when the first character needs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

#include "glyphs/font_characters.h"
#include "glyphs/fonts.h"
#include "glyphs/glyph_patterns.h"

namespace kanaprint::glyphs {
namespace {

using printer::kUserKanjiDots;
using printer::UserKanjiPattern;

// The box around a pattern's dots.
struct Ink {
  // The limits start inside out, so the first dot found replaces all four; a pattern without dots
  // keeps right at -1, which the tests read as "no ink".
  int left = kUserKanjiDots, right = -1, top = kUserKanjiDots, bottom = -1;
};

Ink ink_of(const UserKanjiPattern& pattern) {
  Ink ink;
  for (int x = 0; x < kUserKanjiDots; ++x) {
    for (int y = 0; y < kUserKanjiDots; ++y) {
      if (!printer::user_kanji_dot(pattern, x, y)) continue;
      // The braces read the old limits before the assignment, in the order the members are
      // declared.
      ink = {std::min(ink.left, x), std::max(ink.right, x), std::min(ink.top, y), std::max(ink.bottom, y)};
    }
  }
  return ink;
}

struct Case {
  const char* name;
  char32_t c;
  bool drawn;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"KanjiOfAName", U'髙', true},
    {"CompatibilityKanjiOfAName", U'﨑', true},
    {"CircledDigit", U'①', true},
    {"ParenthesisedIdeograph", U'㈱', true},
    {"AccentedLetter", U'é', true},
    {"EmojiTheFontLacks", U'\U0001F363', false},
    {"KanjiBeyondThePlaneTheFontLacks", U'\U00020BB7', false},  // 𠮷
    {"SpaceInksNoDot", U'\u00A0', false},
    {"NoCharacter", char32_t{0x110000}, false},
};

class GlyphCase : public ::testing::TestWithParam<Case> {};

// Both families must agree on each character. A refused character must also leave the pattern
// without dots, so a caller can't pick up stray ink from it.
TEST_P(GlyphCase, DrawnWhenTheFontHasIt) {
  for (const char* family : {kMinchoFamily, kGothicFamily}) {
    GlyphPatterns glyphs;
    ASSERT_TRUE(glyphs.open(find_font_file(family))) << glyphs.error() << " (install the IPA fonts)";
    UserKanjiPattern pattern;
    EXPECT_EQ(glyphs.draw(GetParam().c, pattern), GetParam().drawn) << family;
    if (!GetParam().drawn) {
      EXPECT_EQ(ink_of(pattern).right, -1) << family;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Characters, GlyphCase, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A kanji fills the em; a half-width letter stands centred in it, on the
// baseline 21 dots down, its descender below.
TEST(Glyph, FittedToTheCell) {
  GlyphPatterns glyphs;
  ASSERT_TRUE(glyphs.open(find_font_file(kMinchoFamily))) << glyphs.error();
  UserKanjiPattern pattern;
  ASSERT_TRUE(glyphs.draw(U'髙', pattern));
  const Ink kanji = ink_of(pattern);
  // Dots run from 0 to 23, so these limits let the strokes stop a dot or two short of the edges.
  EXPECT_LE(kanji.left, 2);
  EXPECT_GE(kanji.right, 21);
  EXPECT_LE(kanji.top, 1);
  EXPECT_GE(kanji.bottom, 21);

  // The pattern is reused on purpose: had the kanji's dots stayed in it, left would be at most 2
  // and the check for 6 below would fail.
  ASSERT_TRUE(glyphs.draw(U'H', pattern));
  const Ink letter = ink_of(pattern);
  // With the baseline at 21, the last inked row has to be 19 or 20.
  EXPECT_GE(letter.bottom, printer::kUserKanjiBaseline - 2) << "H stands on the baseline";
  EXPECT_LT(letter.bottom, printer::kUserKanjiBaseline);
  EXPECT_GE(letter.left, 6);
  EXPECT_LE(letter.right, 17);
  // Columns mirrored about the middle of the cell add up to 0 + 23 = 23. Columns 7 and 15 give 22
  // and pass; 7 and 14 give 21 and fail.
  EXPECT_LE(std::abs((letter.left + letter.right) - 23), 1) << "H is centred";

  ASSERT_TRUE(glyphs.draw(U'p', pattern));
  EXPECT_GT(ink_of(pattern).bottom, printer::kUserKanjiBaseline) << "p descends below it";
}

TEST(FontCharacters, FontOfTheKanjiTypeface) {
  FontCharacters mincho(0);
  FontCharacters gothic(1);
  EXPECT_STREQ(mincho.family(), kMinchoFamily);
  EXPECT_STREQ(gothic.family(), kGothicFamily);
  ASSERT_TRUE(mincho.has(U'髙')) << mincho.problem();
  ASSERT_TRUE(gothic.has(U'髙')) << gothic.problem();
  UserKanjiPattern a, b;
  mincho.draw(U'髙', a);
  gothic.draw(U'髙', b);
  EXPECT_NE(a, b) << "two typefaces, two patterns";
  // A character the font lacks is an ordinary answer, so problem() stays empty.
  EXPECT_FALSE(mincho.has(U'\U0001F363'));
  EXPECT_EQ(mincho.problem(), "");
}

// The font is loaded by the first has(), not by the constructor, so a bad path shows up only after
// that call.
TEST(FontCharacters, FontThatCannotBeLoadedDrawsNothing) {
  FontCharacters missing(0, "/nonexistent/font.ttf");
  EXPECT_EQ(missing.problem(), "") << "nothing was needed yet";
  EXPECT_FALSE(missing.has(U'髙'));
  EXPECT_EQ(missing.problem(), "cannot load the font /nonexistent/font.ttf");
}

}  // namespace
}  // namespace kanaprint::glyphs
