// SPDX-License-Identifier: Apache-2.0
// Decoding that streams: the bytes of a text, in any of the encodings the
// text path reads, brought block by block into one internal form, Unicode
// code points. A character cut by the end of a block is completed by the
// next; every invalid byte sequence becomes one kInvalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "text/encoding.h"

namespace kanaprint::text {

// What an invalid byte sequence decodes to (U+FFFD REPLACEMENT CHARACTER).
inline constexpr char32_t kInvalid = 0xFFFD;

// The sets an ISO-2022-JP text designates (the decoder's state for JIS).
enum class JisSet : std::uint8_t {
  kAscii,
  kRoman,    // JIS X 0201 Roman: 5C is the yen sign, 7E the overline
  kKana,     // JIS X 0201 katakana
  kJis0208,  // and the JIS X 0213 plane 1 codes it shares
  kJis0212,
  kForeign,  // another two-byte set (JIS X 0213 plane 2, GB 2312, KS X 1001)
};

class Decoder {
 public:
  explicit Decoder(Encoding encoding) : encoding_(encoding) {}

  // Room decode() needs in `out`: one character per input byte, and one
  // for a character kept from the block before.
  static constexpr std::size_t bound(std::size_t bytes) { return bytes + 1; }

  // Decodes `in` into `out`, which has room for bound(in.size()) characters;
  // returns the number written. Bytes of a character that `in` cuts off are
  // kept and completed by the next call.
  std::size_t decode(std::span<const std::uint8_t> in, char32_t* out);

  // The end of the text: a kept character cut off by it is written as one
  // kInvalid (into room for one); returns the number written.
  std::size_t finish(char32_t* out);

  Encoding encoding() const { return encoding_; }
  // No character is begun: the next byte starts one, in the state the
  // text began with.
  bool between_characters() const {
    return kept_size_ == 0 && g0_ == JisSet::kAscii && !shifted_;
  }

 private:
  // Decodes whole characters from `in`, stopping before one that `in` cuts
  // off unless `last`; returns the bytes taken.
  std::size_t run(std::span<const std::uint8_t> in, char32_t*& out, bool last);

  Encoding encoding_;
  std::uint8_t kept_[8] = {};
  std::size_t kept_size_ = 0;
  // JIS: the set of G0, the shift into katakana (SO), and the set of G2
  // for a single shift (ESC N): true for Latin-1.
  JisSet g0_ = JisSet::kAscii;
  bool shifted_ = false;
  bool g2_latin1_ = false;
};

// The character of a JIS X 0212 code, or 0 (each byte 21..7E).
char32_t jis0212_character(std::uint8_t row, std::uint8_t cell);

// The character of a code of the Windows rows of Shift_JIS and EUC-JP (the
// NEC row 2D, the NEC-selected IBM rows 79..7C, the IBM rows 93..98 that the
// Shift_JIS arithmetic gives lead bytes FA..FC), or 0.
char32_t windows_character(std::uint8_t row, std::uint8_t cell);

}  // namespace kanaprint::text
