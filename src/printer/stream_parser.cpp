// SPDX-License-Identifier: Apache-2.0
// The walk over the stream. Kanji mode is the only state that changes how
// bytes group: in it a byte 21..7E and the byte after it are one character.
// Control codes, ESC and FS keep their meaning in both modes, so a pair whose
// second byte is one of them is cut short, and the code after it is read.
#include "printer/stream_parser.h"

#include "printer/jis0208.h"
#include "printer/user_kanji.h"

namespace kanaprint::printer {
namespace {

constexpr bool is_control(std::uint8_t b) { return b < 0x20 || b == 0x7F; }

constexpr bool has_single_character(std::uint8_t b) {
  return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

}  // namespace

bool StreamParser::pair_at(std::size_t at) const {
  return kanji_mode_ && at + 1 < bytes_.size() && is_kanji_byte(bytes_[at]) &&
         jis0208_character(bytes_[at], bytes_[at + 1]) != 0;
}

bool StreamParser::single_at(std::size_t at) const {
  const std::uint8_t b = bytes_[at];
  return has_single_character(b) && !(kanji_mode_ && is_kanji_byte(b));
}

Item StreamParser::command_at(std::size_t at) const {
  Item item;
  item.offset = at;
  if (at + 1 >= bytes_.size()) {
    item.kind = ItemKind::kCutOff;
    item.length = 1;
    return item;
  }
  const Command* command = find_command(bytes_[at], bytes_[at + 1]);
  if (command == nullptr) {
    item.kind = ItemKind::kUnknownCommand;
    item.length = 2;
    return item;
  }
  const Extent extent = command_extent(*command, bytes_.subspan(at + 2));
  item.kind = extent.complete ? ItemKind::kCommand : ItemKind::kCutOff;
  item.length = 2 + extent.length;
  item.command = command;
  return item;
}

bool StreamParser::next(Item& item) {
  if (at_ >= bytes_.size()) return false;
  const std::uint8_t b = bytes_[at_];
  item = Item{};
  item.offset = at_;
  item.length = 1;

  if (b == kEsc || b == kFs) {
    item = command_at(at_);
    if (item.kind == ItemKind::kCommand) {
      const Action action = item.command->action;
      if (action == Action::kKanjiOn) kanji_mode_ = true;
      if (action == Action::kKanjiOff || action == Action::kInitialise) kanji_mode_ = false;
    }
  } else if (is_control(b)) {
    item.command = find_control(b);
    item.kind = item.command != nullptr ? ItemKind::kControl : ItemKind::kUnknownControl;
  } else if (kanji_mode_ && is_kanji_byte(b)) {
    if (pair_at(at_)) {
      item.kind = ItemKind::kKanji;
      std::size_t end = at_ + 2;
      while (end < bytes_.size() && pair_at(end)) end += 2;
      item.length = end - at_;
    } else if (at_ + 1 < bytes_.size() && is_user_kanji(b, bytes_[at_ + 1])) {
      item.kind = ItemKind::kUserKanji;
      item.length = 2;
    } else if (at_ + 1 >= bytes_.size() || is_control(bytes_[at_ + 1])) {
      item.kind = ItemKind::kCutPair;
    } else {
      item.kind = ItemKind::kUnknownKanji;
      item.length = 2;
    }
  } else if (single_at(at_)) {
    item.kind = ItemKind::kText;
    std::size_t end = at_ + 1;
    while (end < bytes_.size() && single_at(end)) ++end;
    item.length = end - at_;
  } else {
    item.kind = ItemKind::kNoCharacter;
  }
  at_ += item.length;
  return true;
}

}  // namespace kanaprint::printer
