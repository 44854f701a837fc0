// SPDX-License-Identifier: Apache-2.0
// Reads a printer byte stream as the printer does: each byte belongs to
// exactly one item (a run of characters, a control code, a command, or a
// byte the printer cannot use), and nothing is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "printer/commands.h"

namespace kanaprint::printer {

enum class ItemKind : std::uint8_t {
  kText,            // single-byte characters
  kKanji,           // JIS X 0208 characters, two bytes each, in kanji mode
  kControl,         // a control code of the command table
  kCommand,         // an ESC or FS command of the table with all its bytes
  kUnknownControl,  // a control code the printer does not know, one byte
  kUnknownCommand,  // ESC or FS and a letter of no command, two bytes
  kCutOff,          // a command (or a lone ESC or FS) cut off by the end of the stream
  kNoCharacter,     // one byte that has no single-byte character
  kUnknownKanji,    // a pair in kanji mode with no JIS X 0208 character
  kUserKanji,       // a code of the user area (77 21..77 7E) in kanji mode, two bytes
  kCutPair,         // the first byte of a kanji pair whose second byte is missing
};

struct Item {
  ItemKind kind = ItemKind::kText;
  std::size_t offset = 0;
  std::size_t length = 0;
  const Command* command = nullptr;  // kControl, kCommand, and kCutOff when known
};

class StreamParser {
 public:
  explicit StreamParser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next item; false at the end of the stream.
  bool next(Item& item);

  // Kanji mode as the items so far have left it.
  bool kanji_mode() const { return kanji_mode_; }

  // The bytes of `item`.
  std::span<const std::uint8_t> bytes_of(const Item& item) const {
    return bytes_.subspan(item.offset, item.length);
  }

 private:
  Item command_at(std::size_t at) const;
  bool pair_at(std::size_t at) const;
  bool single_at(std::size_t at) const;

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool kanji_mode_ = false;
};

// In kanji mode a byte 21..7E starts a two-byte JIS code.
constexpr bool is_kanji_byte(std::uint8_t b) { return b >= 0x21 && b <= 0x7E; }

}  // namespace kanaprint::printer
