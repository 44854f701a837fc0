// SPDX-License-Identifier: Apache-2.0
// Finding the IPA font files through fontconfig.
#pragma once

#include <string>

namespace kanaprint::view {

inline constexpr const char* kMinchoFamily = "IPAMincho";
inline constexpr const char* kGothicFamily = "IPAGothic";

// The file of a font of `family`, or an empty string when fontconfig knows
// no font of that family (it would otherwise offer a stand-in of another).
std::string find_font_file(const char* family);

}  // namespace kanaprint::view
