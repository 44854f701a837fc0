// SPDX-License-Identifier: Apache-2.0
// The characters the printer's kanji mode holds: the codes that JIS X 0208
// defines, and the geta mark printed in place of any other character.
#pragma once

#include <cstdint>

namespace kanaprint {

// 〓, JIS 22 2E, as EUC-JP bytes.
inline constexpr std::uint8_t kGetaEuc[] = {0xA2, 0xAE};

// Whether the JIS pair (each byte 21..7E for a defined code) is a character
// of JIS X 0208.
bool is_jis0208(std::uint8_t row, std::uint8_t cell);

}  // namespace kanaprint
