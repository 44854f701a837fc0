// SPDX-License-Identifier: Apache-2.0
// What is printed for a character the printer lacks: the substitution table
// (generated from the Unicode character database and the stand-ins that
// Japanese business text needs), and the kana that a combining voiced mark
// joins into one.
#pragma once

#include <cstdint>

namespace kanaprint::text {

struct Substitution {
  enum Kind : std::uint8_t {
    kDrop,   // an invisible format character: printed as nothing, unseen
    kExact,  // the same character under another code (FULLWIDTH TILDE for WAVE DASH)
    kLike,   // a stand-in that reads the same: (1) for ①, (株) for ㈱, e for é
  };
  char32_t from;
  Kind kind;
  const char32_t* to;  // characters the printer holds, ended by 0
};

// The row for `c`, or nullptr when the table has none.
const Substitution* find_substitution(char32_t c);

// The one kana that `base` followed by the combining mark `mark` (U+3099,
// U+309A) is, or 0.
char32_t compose_kana(char32_t base, char32_t mark);

}  // namespace kanaprint::text
