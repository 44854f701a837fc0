// SPDX-License-Identifier: Apache-2.0
// The encoding of a job's text, told from the text itself.
#pragma once

#include <cstdint>
#include <span>

namespace kanaprint {

enum class TextCode : std::uint8_t {
  Ascii,     // seven-bit text without designations: every reading gives the same bytes
  Jis,       // seven-bit text with ISO-2022-JP designations
  Utf8,
  EucJp,
  ShiftJis,
};

// The name of the encoding as messages give it ("EUC-JP", "Shift_JIS", ...).
const char* text_code_name(TextCode code);

// Seven-bit text gives JIS when it holds a Japanese designation (ESC $ ...,
// ESC ( I, ESC ( J, ESC & @) and ASCII otherwise. Other text that is valid
// UTF-8 (a character cut off by the end of the text included) gives UTF-8.
// Otherwise the reading with the fewest bytes that fit no character of the
// printer wins among EUC-JP, Shift_JIS and UTF-8; on a tie the reading with
// more kana (the commonest characters of Japanese text), then EUC-JP before
// Shift_JIS before UTF-8.
TextCode detect_text_code(std::span<const std::uint8_t> text);

}  // namespace kanaprint
