// SPDX-License-Identifier: Apache-2.0
// The codes searched one by one: there are 94 of them, and only characters
// the printer lacks come here.
#include "text/user_kanji_slots.h"

namespace kanaprint::text {

void UserKanjiSlots::begin_line(bool wrapped) {
  held_before_ = wrapped ? in_line_ : Lines{};
  in_line_.reset();
  ++line_;
}

void UserKanjiSlots::use(std::size_t slot) {
  in_line_.set(slot);
  last_line_[slot] = line_;
}

UserKanjiSlots::Slot UserKanjiSlots::take(char32_t c, bool can_define) {
  for (std::size_t slot = 0; slot < holder_.size(); ++slot) {
    if (holder_[slot] != c) continue;
    use(slot);
    return {printer::jis_code(printer::kUserKanjiRow, printer::user_kanji_cell(slot)), false};
  }
  if (!can_define) return {0, false};
  // A code never defined first, else the one whose last line is the oldest.
  std::size_t best = holder_.size();
  for (std::size_t slot = 0; slot < holder_.size(); ++slot) {
    if (in_line_.test(slot) || held_before_.test(slot)) continue;
    const bool better = best == holder_.size() ||
                        (holder_[best] != 0 && (holder_[slot] == 0 || last_line_[slot] < last_line_[best]));
    if (better) best = slot;
  }
  if (best == holder_.size()) return {0, false};
  holder_[best] = c;
  use(best);
  return {printer::jis_code(printer::kUserKanjiRow, printer::user_kanji_cell(best)), true};
}

}  // namespace kanaprint::text
