// SPDX-License-Identifier: Apache-2.0
// Japanese code conversion: one line of EUC-JP, Shift_JIS or JIS text brought
// to JIS form, where each kanji is a pair of seven-bit bytes and kanji runs
// are opened and closed by ISO-2022-JP designations. Single bytes, half-width
// katakana included, keep their values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kanaprint {

// The designations written into JIS form.
struct JisForm {
  static constexpr std::uint8_t kKanji[] = {0x1B, 0x24, 0x42};  // ESC $ B  a kanji run begins
  static constexpr std::uint8_t kRoman[] = {0x1B, 0x28, 0x4A};  // ESC ( J  single bytes follow
  static constexpr std::uint8_t kKana[] = {0x1B, 0x28, 0x49};   // ESC ( I  EUC-JP katakana follow
};

// The conversion of a line that may arrive in any number of pieces. A line
// feed (0A) ends the line, and the next line starts in the single-byte state.
class JisConverter {
 public:
  explicit JisConverter(int kanji_code) : code_(kanji_code) {}

  // Room that convert() may need for `n` bytes: every byte can add a
  // designation, and a lead byte kept from the previous piece completes here.
  static constexpr std::size_t bound(std::size_t n) { return 3 * n + 8; }

  // Converts the next piece of the current line into `dst`, which has room
  // for bound(src.size()) bytes; returns the number of bytes written. `Form`
  // names the bytes written for each designation: JisForm, or a form of the
  // caller's that writes what the designations will become.
  template <class Form = JisForm>
  std::size_t convert(std::span<const std::uint8_t> src, std::uint8_t* dst);

  // Ends a line that stopped short of its line feed: a lead byte still
  // waiting for its second byte is dropped.
  void end_line();

 private:
  template <class Form>
  std::size_t convert_euc(std::span<const std::uint8_t> src, std::uint8_t* dst);
  template <class Form>
  std::size_t convert_sjis(std::span<const std::uint8_t> src, std::uint8_t* dst);

  enum class Run : std::uint8_t { Single, Kanji, Kana };

  template <class Form, class... Writers>
  void convert_blocks(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t*& dst,
                      Writers... writers);
  template <class Form>
  std::uint8_t* put_euc_pair(std::uint8_t b, const std::uint8_t*& p, std::uint8_t* dst);
  template <class Form>
  std::uint8_t* put_sjis_pair(std::uint8_t b, const std::uint8_t*& p, std::uint8_t* dst);
  template <class Form>
  std::uint8_t* put_run(Run run, std::uint8_t* dst);

  int code_;
  Run run_ = Run::Single;
  std::uint8_t lead_ = 0;  // a lead byte (or SS2) waiting for the next byte; 0: none
  std::uint8_t skip_ = 0;  // bytes of a JIS X 0212 character still to skip
};

// Converts the line `src` (normally ending with its line feed) into `dst`,
// which holds at least JisConverter::bound(src.size()) bytes. Returns the
// number of bytes written; 0 for a kanji code other than 0, 1 or 2.
std::size_t to_jis(int kanji_code, std::span<std::uint8_t> dst, std::span<const std::uint8_t> src);

}  // namespace kanaprint
