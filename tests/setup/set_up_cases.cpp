// SPDX-License-Identifier: Apache-2.0
#include "tests/setup/set_up_cases.h"

#include <limits>

namespace kanaprint::tests {
namespace {

// Pairs sets of command-line arguments with the printer commands expected for them, written as
// hex, so that one table can drive a value-parameterised test. A row's arguments go through the
// option parser first, then its change, where it has one, alters the parsed settings, and only
// then is the sequence written and compared. The expected hex stops after the right margin; the
// test appends the tab stops, so a row must not contain them. Rows named in the test output must
// keep distinct names of letters, digits or underscores. The infinities and NaN here serve the
// changes, which set margins directly.
constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN fails every ordered comparison, so a clamp that only asks "below the minimum?" and "above
// the maximum?" would let it through to an integer conversion with no defined result. The
// MarginsNaN row therefore fixes the bytes: 00 for the left margin and 01 for the right, the same
// floors that LeftMarginNegative and RightMargin300 reach with finite numbers. MarginsInfinite
// ends there too: the right margin is measured back from the paper's right edge, so plus infinity
// puts its position at minus infinity, which is raised to column 1.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default sequence, and the one with a page length (ESC C) and a right
// margin of its own.
#define SETUP_DEFAULT "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"
// Both arguments must be string literals, since the text is built by joining adjacent literals,
// and the spaces inside the quotes keep the hex pairs apart. The page length may be one byte of
// lines or "00" and a byte of inches. Pitch, spacing, typefaces, character set and left margin are
// fixed at the defaults, so a row that changes one of them spells out its whole sequence. For A4,
// 11.69 inches at 59/360 inch a line is 71.3 lines, cut to 71 or 47 in hex; the right margin is
// 205 mm, 80.7 columns at 10 cpi, cut to 80 or 50.
#define SETUP_PAGE(lines, right) \
  "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 " lines " 1B 6C 01 1B 51 " right

// Pitch, spacing, typefaces, character set, [page length,] margins.
const SetUpCase kSetUpCases[] = {
    {"Default", {}, nullptr, SETUP_DEFAULT},

    // Pitch from the font width: 72 / width characters fit an inch. The
    // font size sets the line spacing to 1.5 times the height, unless a
    // line spacing is given, before or after it.
    {"FontSizeSetsSpacing", {"-fs", "6", "10"}, nullptr,
     "1B 4D 1B 2B 4B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 60"},  // q = 12 exactly
    {"FontSeven", {"-fs", "7", "8"}, nullptr,
     "1B 4D 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 60"},
    {"FontSevenPointTwo", {"-fs", "7.2", "8"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // 72 / 7.2 rounds to 10
    {"FontFiveOnB5", {"-fs", "5", "8", "-ps", "B5"}, nullptr,
     "1B 67 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 68"},
    {"FontWidthZero", {"-fs", "0", "8"}, nullptr,
     "1B 67 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 79"},
    {"FontWidthMinusZero", {"-fs", "-0", "8"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // q is -inf
    {"FontWidthNegative", {"-fs", "-3", "8"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"FontWidthNaN", {"-fs", "nan", "8"}, nullptr,
     "1B 67 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 79"},
    {"FontWidthInfinite", {"-fs", "inf", "8"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // q is 0
    {"NaNSpacingAndWidth", {"-ls", "nan", "-fs", "nan", "10"}, nullptr,
     "1B 67 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 79"},
    {"LineSpacingBeforeFontSizeWins", {"-ls", "10", "-fs", "6", "6"}, nullptr,
     "1B 4D 1B 2B 32 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 60"},
    {"LineSpacingAfterFontSizeWins", {"-fs", "6", "6", "-ls", "10"}, nullptr,
     "1B 4D 1B 2B 32 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 60"},

    // Line spacing in 1/360 inch, exact products just below an integer
    // truncated down; then 1/180 inch; then 60/360.
    {"Spacing10", {"-ls", "10"}, nullptr,
     "1B 50 1B 2B 32 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"Spacing16", {"-ls", "16"}, nullptr,
     "1B 50 1B 2B 4F 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"Spacing48", {"-ls", "48"}, nullptr,
     "1B 50 1B 2B EF 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"Spacing51Point19", {"-ls", "51.19"}, nullptr,
     "1B 50 1B 2B FF 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // 255 units
    {"Spacing51Point4", {"-ls", "51.4"}, nullptr,
     "1B 50 1B 33 80 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // 257 units
    {"Spacing100", {"-ls", "100"}, nullptr,
     "1B 50 1B 33 F9 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"Spacing102", {"-ls", "102"}, nullptr,
     "1B 50 1B 33 FF 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // 510 units
    {"Spacing102Point4", {"-ls", "102.4"}, nullptr,
     "1B 50 1B 2B 3C 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // 512 units
    {"Spacing200", {"-ls", "200"}, nullptr,
     "1B 50 1B 2B 3C 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"SpacingNegativeWraps", {"-ls", "-12"}, nullptr,
     "1B 50 1B 2B C5 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"SpacingThousandMillion", {"-ls", "1e9"}, nullptr,
     "1B 50 1B 2B 3C 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // saturates
    {"SpacingHugeNegative", {"-ls", "-1e9"}, nullptr,
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},  // -2^31 units
    {"SpacingInfinite", {"-ls", "inf"}, nullptr,
     "1B 50 1B 2B 3C 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"SpacingNaN", {"-ls", "nan"}, nullptr,
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},

    // Typefaces out of range become 0; the character set is its low byte.
    {"TypefacesTwelveAndNine", {"-fa", "12", "-fk", "9"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 00 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"TypefacesHighestKept", {"-fa", "11", "-fk", "5"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 0B 1C 6B 05 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"TypefacesNegative", {"-fa", "-1", "-fk", "-1"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 00 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"KanjiTypefaceSix", {"-fk", "6", "-fa", "0"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 00 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"TypefacesAndCharset", {"-fa", "12", "-fk", "3", "-cs", "0"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 00 1C 6B 03 1C 62 00 1B 52 00 1B 6C 01 1B 51 50"},
    {"CharsetLowByte", {"-cs", "257"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 01 1B 6C 01 1B 51 50"},
    {"CharsetNegative", {"-cs", "-1"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 FF 1B 6C 01 1B 51 50"},

    // Page length, with special mode on.
    {"SpecialA4", {"-sp", "1"}, nullptr, SETUP_PAGE("47", "50")},  // 71 lines
    {"SpecialB5", {"-fc", "1", "-ps", "B5", "-sp", "1"}, nullptr, SETUP_PAGE("3D", "45")},
    {"SpecialA2CutTo22Inches", {"-sp", "1", "-ps", "A2"}, nullptr,
     SETUP_PAGE("00 16", "A3")},  // 134 lines
    {"SpecialA3At24", {"-sp", "1", "-ps", "A3", "-ls", "24"}, nullptr,
     "1B 50 1B 2B 77 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 32 1B 6C 01 1B 51 72"},
    {"SpecialLtAt11", {"-sp", "1", "-ps", "lt", "-ls", "11"}, nullptr,
     "1B 50 1B 2B 37 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 47 1B 6C 01 1B 51 53"},  // 71, not 72
    {"SpecialLtAt22", {"-sp", "1", "-ps", "LT", "-ls", "22"}, nullptr,
     "1B 50 1B 2B 6E 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 23 1B 6C 01 1B 51 53"},  // 35, not 36
    {"SpecialNegativeSpacingWraps", {"-ls", "-12", "-sp", "1"}, nullptr,
     "1B 50 1B 2B C5 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 B9 1B 6C 01 1B 51 50"},  // -71 lines
    {"SpecialAnyNonZero", {"-sp", "-5"}, nullptr, SETUP_PAGE("47", "50")},
    {"Special127Lines", {"-sp", "1", "-ps", "1x17.7", "-ls", "10.01"}, nullptr,
     "1B 50 1B 2B 32 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 7F 1B 6C 01 1B 51 08"},  // 127.44 lines
    {"Special128LinesInInches", {"-sp", "1", "-ps", "1x17.8", "-ls", "10.01"}, nullptr,
     "1B 50 1B 2B 32 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 11 1B 6C 01 1B 51 08"},  // 128.16 lines
    // No lines, or a count whose byte is 00: the length goes in inches, as
    // ESC C 00 alone would swallow the next command's first byte.
    {"SpecialNoLinesInInches", {"-sp", "1", "-ps", "4x1", "-ls", "100"}, nullptr,
     "1B 50 1B 33 F9 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 01 1B 6C 01 1B 51 26"},
    {"SpecialMinus256LinesInInches", {"-sp", "1", "-ps", "1x17.8", "-ls", "-5.01"}, nullptr,
     "1B 50 1B 2B E7 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 11 1B 6C 01 1B 51 08"},  // -256.32 lines
    {"SpecialZeroSpacingInInches", {"-sp", "1", "-ls", "0.1"}, nullptr,
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 0B 1B 6C 01 1B 51 50"},  // lines infinite
    {"SpecialNaNSpacingInInches", {"-sp", "1", "-ls", "nan"}, nullptr,
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 0B 1B 6C 01 1B 51 50"},
    {"SpecialHugeNegativeSpacing", {"-sp", "1", "-ls", "-1e9"}, nullptr,
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 0B 1B 6C 01 1B 51 50"},
    {"SpecialNaNHeight", {"-sp", "1", "-ps", "1xnan"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 00 1B 6C 01 1B 51 08"},
    {"SpecialInfiniteHeightCut", {"-sp", "1", "-ps", "1xinf"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 16 1B 6C 01 1B 51 08"},
    {"SpecialNegativeHeight", {"-sp", "1", "-ps", "1x-inf"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 00 1B 6C 01 1B 51 08"},  // -2^31 lines
    {"SpecialEnormousPaper", {"-ps", "1e300x5", "-sp", "1"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 1E 1B 6C 01 1B 51 FF"},

    // Margins in columns at the pitch, clamped.
    {"LeftMargin200", {"-pm", "5", "14", "200", "5"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 4E 1B 51 50"},
    {"LeftMargin300RaisesRight", {"-pm", "0", "0", "300", "5"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 76 1B 51 76"},
    {"RightMargin300", {"-pm", "5", "14", "5", "300"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 01"},
    {"LtRightMargin127", {"-ps", "LT", "-pm", "5", "14", "5", "127"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 22"},  // 34, not 35
    {"LeftMarginNegative", {"-pm", "5", "14", "-20", "5"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 00 1B 51 50"},
    {"RightMarginNegative", {"-pm", "5", "14", "5", "-1000"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 FF"},  // past the edge
    // Margins the command line cannot give, as whole millimetres.
    {"LeftMarginHuge", {}, [](JobSettings& s) { s.margin_left = 1e12; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C FF 1B 51 FF"},
    {"MarginsNaN", {}, [](JobSettings& s) { s.margin_left = kNaN; s.margin_right = kNaN; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 00 1B 51 01"},
    {"MarginsInfinite", {}, [](JobSettings& s) { s.margin_left = -kInf; s.margin_right = kInf; },
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 00 1B 51 01"},
    {"EnormousPaperWidth", {"-ps", "1e300x5"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 FF"},  // saturates
    {"InfinitePaperWidth", {"-ps", "1e999x5"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 FF"},

    // Settings that no command depends on.
    {"DpiStoredOnly", {"-r", "300", "-dpi", "72"}, nullptr, SETUP_DEFAULT},
    {"TopAndBottomMarginsTakeNoPart", {"-pm", "5.9", "99", "5", "5"}, nullptr, SETUP_DEFAULT},
    {"FormOrientStoredOnly", {"-fo", "1.7", "-fo", "nan", "-fo", "-1e300", "-fo", "inf"}, nullptr,
     SETUP_DEFAULT},
    {"PaperOrientAndUnitStoredOnly", {"-po", "1", "-pu", "3"}, nullptr, SETUP_DEFAULT},

    // Paper sizes, seen through the right margin and, in special mode, the
    // page length.
    {"UnknownPaperIsA3", {"-ps", "Letter"}, nullptr,
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 72"},
    {"LowerCaseA4", {"-ps", "a4", "-sp", "1"}, nullptr, SETUP_PAGE("47", "50")},
    {"LowerCaseB5IsJisB5", {"-ps", "b5", "-sp", "1"}, nullptr, SETUP_PAGE("3D", "45")},
    {"WidthByHeightInInches", {"-ps", "8.5x11", "-sp", "1"}, nullptr, SETUP_PAGE("43", "53")},
    {"UpperCaseXIsA3", {"-ps", "8.5X11", "-sp", "1"}, nullptr, SETUP_PAGE("64", "72")},
    {"NumberWithoutXIsA3", {"-ps", "10", "-sp", "1"}, nullptr, SETUP_PAGE("64", "72")},
    {"XFirstIsA3", {"-ps", "x5", "-sp", "1"}, nullptr, SETUP_PAGE("64", "72")},
    {"DotFirstIsA3", {"-ps", ".5x3", "-sp", "1"}, nullptr, SETUP_PAGE("64", "72")},
    {"UnknownSymbolIsA3", {"-ps", "Letter", "-sp", "1"}, nullptr, SETUP_PAGE("64", "72")},
    {"MillimetresTakenAsInches", {"-ps", "210x297", "-sp", "1"}, nullptr,
     SETUP_PAGE("00 16", "FF")},
};

}  // namespace

// The span points into the table, which has static storage, so it stays valid for the whole run
// and the caller owns nothing. It takes its length from the array, so a new row becomes a new test
// without a count to update. Googletest evaluates ValuesIn while it registers the parameterised
// tests in InitGoogleTest, after static initialisation, and copies the rows then; a call from
// another file's static initialiser would have no such guarantee that the table is already filled.
std::span<const SetUpCase> set_up_cases() { return kSetUpCases; }

}  // namespace kanaprint::tests
