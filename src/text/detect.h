// SPDX-License-Identifier: Apache-2.0
// Telling the encoding of a text from a bounded window of it: each reading
// of the bytes is decoded, and the likelihood of what it gives as Japanese
// text (kana, common kanji, rare half-width katakana and Latin-1 symbols,
// invalid sequences) decides where the bytes fit more than one encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "text/encoding.h"

namespace kanaprint::text {

// Bytes of a text that the decision is made from, at most.
inline constexpr std::size_t kDetectionWindow = 64 * 1024;

struct Detection {
  enum Kind : std::uint8_t {
    kText,    // `encoding` reads it
    kAscii,   // seven bits and no designation: every reading gives the same
    kBinary,  // no reading fits: mostly NUL, controls or invalid sequences
  };
  Kind kind;
  Encoding encoding;  // kText only
};

// Decides from `window`, the first bytes of a text (all of it when it is
// shorter than kDetectionWindow). A byte-order mark decides alone (UTF-8,
// UTF-16 and UTF-32 in either order).
Detection detect_encoding(std::span<const std::uint8_t> window);

// The score of each reading, for measuring: higher reads more like text.
long reading_score(std::span<const std::uint8_t> window, Encoding encoding);

}  // namespace kanaprint::text
