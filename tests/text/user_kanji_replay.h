// SPDX-License-Identifier: Apache-2.0
// A job's printer bytes replayed on the printer's model to check its
// user-defined kanji: every user-area code is printed with a pattern that
// was defined for it, that pattern is the one drawn for the character the
// text held there, and no code is redefined while the printer holds a line
// that prints it. For the text library's tests and its fuzz target.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "printer/page_model.h"
#include "printer/user_kanji.h"
#include "text/text_converter.h"

namespace kanaprint::text::tests {

// A font that draws every character but those it is told it lacks, each
// as a pattern that names its character in its first three bytes; it
// keeps the characters it was asked about and could draw, in order.
class NamingFont final : public MissingCharacters {
 public:
  explicit NamingFont(std::u32string lacks = {}) : lacks_(std::move(lacks)) {}
  // Lacking every code point that `lacks` is true for.
  explicit NamingFont(bool (*lacks)(char32_t)) : lacks_if_(lacks) {}
  bool has(char32_t c) override;
  void draw(char32_t c, printer::UserKanjiPattern& pattern) override { pattern = pattern_of(c); }

  static printer::UserKanjiPattern pattern_of(char32_t c);
  // The character a pattern of pattern_of() names; 0 for any other.
  static char32_t named_by(const printer::UserKanjiPattern& pattern);

  const std::u32string& drawn() const { return drawn_; }

 private:
  std::u32string lacks_;
  bool (*lacks_if_)(char32_t) = nullptr;
  std::u32string drawn_;
};

struct Replay {
  std::string failure;         // empty when every check held
  std::u32string printed;      // the characters the user-area codes printed, in order
  std::size_t definitions = 0;  // FS 2 commands
};

// Whether `part` is `whole` with some characters left out.
bool is_subsequence(std::u32string_view part, std::u32string_view whole);

// Replays `bytes` on `paper`.
Replay replay_user_kanji(std::span<const std::uint8_t> bytes, printer::Paper paper);

// A whole text job with user-defined kanji, for the fuzz target and the
// replay of its inputs. The first byte chooses the pitch (10, 12 or 15),
// the paper (A4, A3, B5, Postcard), one copy or two, and whether the font
// lacks every seventh code point; the rest is UTF-16LE text, so that any
// two bytes are a character and most characters are ones the printer
// lacks. The job's bytes, replayed, keep every check of replay_user_kanji;
// each copy prints the same characters, which are the ones the font drew
// in the order drawn but for those no code was free for; and the counts
// are the replay's. Returns what went wrong, or an empty string.
std::string check_user_kanji_job(std::span<const std::uint8_t> data);

}  // namespace kanaprint::text::tests
