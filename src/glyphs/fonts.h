// SPDX-License-Identifier: Apache-2.0
// Finding the IPA font files through fontconfig: the fonts of the pictures
// of kanaprint-view and of the user-defined kanji drawn for the printer.
#pragma once

#include <string>

namespace kanaprint::glyphs {

inline constexpr const char* kMinchoFamily = "IPAMincho";
inline constexpr const char* kGothicFamily = "IPAGothic";

// The file of a font of `family`, or an empty string when fontconfig knows
// no font of that family (it would otherwise offer a stand-in of another).
std::string find_font_file(const char* family);

// The family of the kanji typeface of FS k `n` (0 Mincho, 1 Gothic).
constexpr const char* kanji_font_family(int n) { return n == 1 ? kGothicFamily : kMinchoFamily; }

}  // namespace kanaprint::glyphs
