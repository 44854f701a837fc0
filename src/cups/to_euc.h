// SPDX-License-Identifier: Apache-2.0
// Text in UTF-8, Shift_JIS or JIS brought to EUC-JP, the form that the job
// reads with kanji code 0. Every character the printer can hold (ASCII and
// the other single bytes, JIS X 0208, half-width katakana) comes out as
// itself; any other character, and any invalid byte sequence, comes out as
// the geta mark, one per character, so nothing vanishes unnoticed.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "body/body_writer.h"

namespace kanaprint {

// UTF-8 through the C library's iconv. The conversion to EUC-JP decides each
// character; one that it cannot give as JIS X 0208 or half-width katakana is
// tried once more with the EUC-JP-MS table, which gives the same JIS codes
// for the variants of some marks (FULLWIDTH TILDE for WAVE DASH, and the
// like) that text from other systems carries.
class Utf8ToEuc {
 public:
  Utf8ToEuc();
  ~Utf8ToEuc();
  Utf8ToEuc(const Utf8ToEuc&) = delete;
  Utf8ToEuc& operator=(const Utf8ToEuc&) = delete;

  // False when the C library has no conversion from UTF-8 to EUC-JP.
  bool ready() const { return euc_ != kNone; }

  // Appends the EUC-JP form of `text` to `out`; a byte order mark at its
  // start is left out. False when memory ran out (reported by `out`).
  bool convert(std::span<const std::uint8_t> text, ByteBuffer& out);

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

  // The printer's bytes for one valid character into `dst` (room for 2);
  // 0 when the printer cannot hold it.
  std::size_t convert_char(std::span<const std::uint8_t> ch, std::uint8_t* dst);

  iconv_t euc_;
  iconv_t windows_;  // EUC-JP-MS, kNone when the C library lacks it
};

// Shift_JIS: appends the EUC-JP form of `text` to `out`. False when memory
// ran out.
bool sjis_to_euc(std::span<const std::uint8_t> text, ByteBuffer& out);

// JIS (ISO-2022-JP with JIS X 0208, JIS X 0201 katakana by ESC ( I or by
// SO and SI, and the 8-bit katakana bytes): appends the EUC-JP form of
// `text` to `out`. A designation holds until the next one, across line
// ends. An ESC that starts no designation is kept, as in EUC-JP text.
// False when memory ran out.
bool jis_to_euc(std::span<const std::uint8_t> text, ByteBuffer& out);

}  // namespace kanaprint
