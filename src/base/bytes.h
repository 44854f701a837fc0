// SPDX-License-Identifier: Apache-2.0
// The bytes every part of the system speaks of: the control codes of text
// and the printer commands that frame a job and its kanji runs.
#pragma once

#include <cstdint>

namespace kanaprint {

// Bytes are unsigned 8-bit values throughout; arithmetic on them is masks,
// offsets and nibbles.
inline constexpr std::uint8_t kLineFeed = 0x0A;   // LF, ends a line
inline constexpr std::uint8_t kFormFeedByte = 0x0C;  // FF, ends a page
inline constexpr std::uint8_t kCarriageReturn = 0x0D;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kFs = 0x1C;

inline constexpr std::uint8_t kKanjiOn[] = {0x1C, 0x26};   // FS &  kanji mode on
inline constexpr std::uint8_t kKanjiOff[] = {0x1C, 0x2E};  // FS .  kanji mode off
inline constexpr std::uint8_t kFormFeed[] = {0x0C};        // FF    end of a copy
inline constexpr std::uint8_t kReset[] = {0x1B, 0x40};     // ESC @ initialise printer

}  // namespace kanaprint
