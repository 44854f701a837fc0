// SPDX-License-Identifier: Apache-2.0
// JIS X 0208, the printer's kanji set, as Unicode characters.
#pragma once

#include <cstdint>

namespace kanaprint::view {

// The character of the JIS code `first` `second` (each byte 21..7E), or 0
// when a byte is out of that range or the code has no character.
char32_t jis0208_character(std::uint8_t first, std::uint8_t second);

}  // namespace kanaprint::view
