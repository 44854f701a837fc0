// SPDX-License-Identifier: Apache-2.0
// Which character each of the printer's 94 user-defined kanji codes holds
// as a job is printed, line by line. A character keeps its code while it is
// used; a character new to the job takes a free code, or else the code
// least recently used, but never one that the line being printed uses, or
// the line before it while the printer may still hold that line: a code is
// redefined only before a line, and only where no line that prints its old
// pattern is still to be printed.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "printer/jis0208.h"
#include "printer/user_kanji.h"

namespace kanaprint::text {

class UserKanjiSlots {
 public:
  // A printed line begins. `wrapped`: the line before it ran into the right
  // margin, and the printer prints it only as this line's first character
  // comes, after whatever goes before this line.
  void begin_line(bool wrapped);

  struct Slot {
    printer::JisCode code;  // 77 cc; 0 when no code is free for this line
    bool define;            // the code's pattern must go before this line
  };
  // The code for `c` in the line begun last. With `can_define` false
  // nothing can go before the line any more, and only a character that
  // already holds a code gets one.
  Slot take(char32_t c, bool can_define);

 private:
  using Lines = std::bitset<printer::kUserKanjiCount>;
  void use(std::size_t slot);

  std::array<char32_t, printer::kUserKanjiCount> holder_{};  // 0: never defined
  std::array<std::uint64_t, printer::kUserKanjiCount> last_line_{};
  Lines in_line_;      // codes the current line prints
  Lines held_before_;  // codes of the line before, which the printer may still hold
  std::uint64_t line_ = 0;
};

}  // namespace kanaprint::text
