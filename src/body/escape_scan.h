// SPDX-License-Identifier: Apache-2.0
// The escape scan: JIS designations in converted text become the printer's
// kanji-mode commands; any other ESC is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "body/wide_blocks.h"

namespace kanaprint {

// What the escape scan makes of each designation of JIS form: text that
// holds no ESC of its own can be converted straight to this form.
struct PrinterForm {
  static constexpr const std::uint8_t (&kKanji)[2] = kKanjiOn;   // for ESC $ B
  static constexpr const std::uint8_t (&kRoman)[2] = kKanjiOff;  // for ESC ( J
  static constexpr const std::uint8_t (&kKana)[2] = kKanjiOff;   // for ESC ( I
};

struct EscapeRule;  // one pattern of the scan

// The bytes that the patterns begin with after their ESC: an ESC followed
// by any other byte matches none and is dropped alone.
inline constexpr std::uint8_t kPatternStarts[] = {'$', '&', '('};

// Scans converted lines that may arrive in any number of pieces. An ESC and
// the bytes after it are held until a pattern matches or none can; a line
// feed ends the line, and no pattern reaches past it.
class EscapeScan {
 public:
  // With `raise_katakana` (JIS input), bytes 21..5F after ESC ( I are
  // written raised by 80, so seven-bit katakana print as katakana.
  // With `wide`, runs of text and of the common designations are scanned
  // in blocks (wide_blocks.h); without, byte by byte, as the rules read.
  explicit EscapeScan(bool raise_katakana, bool wide = blocks::have_wide_blocks())
      : raise_katakana_(raise_katakana), wide_(wide) {}

  // The most bytes after an ESC that the scan holds: the longest pattern.
  static constexpr std::size_t kMaxHeld = 5;

  // Room that scan() may need for `n` bytes: the bytes held from before.
  static constexpr std::size_t bound(std::size_t n) { return n + kMaxHeld + 1; }

  // Scans the next piece of converted text into `dst`, which has room for
  // bound(src.size()) bytes; returns the number of bytes written.
  std::size_t scan(std::span<const std::uint8_t> src, std::uint8_t* dst);

  // Nothing is held and no katakana run is open: text without ESC would
  // pass through unchanged.
  bool idle() const { return !in_escape_ && !katakana_; }

  // Drops an ESC held with no byte after it, where the caller knows that
  // the next byte of the text is an ESC, before which it would be dropped
  // alone; returns whether there was one.
  bool drop_lone_esc() {
    if (!in_escape_ || held_count_ != 0) return false;
    in_escape_ = false;
    return true;
  }

  // Ends a line that stopped short of its line feed: a sequence cut off by
  // the end does not match, so its ESC is dropped and the bytes after it
  // are written.
  std::size_t end_line(std::uint8_t* dst);

 private:
  std::uint8_t* scan_to(std::span<const std::uint8_t> src, std::uint8_t* dst);
  std::uint8_t* put_text(std::span<const std::uint8_t> text, std::uint8_t* dst);
  std::uint8_t* resolve(std::uint8_t* dst, bool line_ended);
  const std::uint8_t* finish_escape(const std::uint8_t* p, const std::uint8_t* end,
                                    std::uint8_t*& dst);
  static const std::uint8_t* last_of_esc_run(const std::uint8_t* p, const std::uint8_t* end);
  std::size_t put_command(const EscapeRule& rule, std::uint8_t*& dst);

  bool raise_katakana_;
  bool wide_;
  bool katakana_ = false;  // inside ESC ( I, with raise_katakana_
  bool in_escape_ = false;
  std::uint8_t held_[kMaxHeld] = {};
  std::size_t held_count_ = 0;
};

}  // namespace kanaprint
