// SPDX-License-Identifier: Apache-2.0
// One step of UTF-8 decoding: how long the character at the front is, or
// how many bytes an invalid sequence there spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kanaprint::text {

struct Utf8Step {
  std::size_t length;  // bytes taken, at least 1 when the text is not empty
  bool valid;          // a well-formed character; else `length` bytes are one invalid sequence
  bool cut;            // invalid only because the text ends inside the character
};

// Decodes the front of `text`, which must not be empty. An invalid sequence
// is its maximal well-formed prefix (a lead byte and the continuation bytes
// that fit it), or a single byte that starts no character.
Utf8Step utf8_step(std::span<const std::uint8_t> text);

// The code point of `character`, a well-formed sequence as utf8_step found.
char32_t utf8_value(std::span<const std::uint8_t> character);

}  // namespace kanaprint::text
