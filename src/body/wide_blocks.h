// SPDX-License-Identifier: Apache-2.0
// EUC-JP and Shift_JIS straight to printer form, and the escape scan of JIS
// text, sixty-four bytes at a time in 32-byte vectors (AVX2 and BMI2, where
// the processor has them). Unlike the blocks of blocks.h, these take every
// byte but a few rare ones: torn and odd pairs and single shifts are
// decided for the whole block at once.
#pragma once

#include <cstdint>

namespace kanaprint::blocks {

// The run a conversion is in between pieces of text.
enum class Run : std::uint8_t { Single, Kanji, Kana };

// Whether this processor runs the functions below.
bool have_wide_blocks();

// Convert blocks while at least kLookahead (blocks.h) bytes remain, and
// stop before a byte that the byte-at-a-time conversion must take: an ESC
// of the text that a pattern of the escape scan may begin (it needs the
// scan; any other ESC is dropped here), SS3, or SS2 before a line feed or
// an ESC. `run` is the run before the blocks and after them; `dst` has room
// for three bytes a byte, and 32 more.
void euc_wide_blocks(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t*& dst, Run& run);
void sjis_wide_blocks(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t*& dst, Run& run);

// The escape scan of JIS text in blocks, from a scan that holds nothing
// and is in no katakana run: designations of the kanji sets and of roman
// become their commands, and the blocks stop before any other ESC. `dst`
// has room for as many bytes as are taken, and 32 more.
void jis_wide_blocks(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t*& dst);

}  // namespace kanaprint::blocks
