// SPDX-License-Identifier: Apache-2.0
// Japanese code conversion: one line of EUC-JP, Shift_JIS or JIS text brought
// to JIS form, where each kanji is a pair of seven-bit bytes and kanji runs
// are opened and closed by ISO-2022-JP designations. Single bytes, half-width
// katakana included, keep their values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "body/wide_blocks.h"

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
  // How the conversion runs: byte by byte, as the rules read (the reference
  // that the others are checked against); in blocks of 16-byte vectors
  // where a block holds only single bytes and whole pairs (blocks.h); and,
  // where the processor has them, in wide blocks that take nearly every
  // byte (wide_blocks.h), for text converted straight to printer form.
  enum class Path : std::uint8_t { Bytes, Blocks, WideBlocks };
  static Path fastest() { return blocks::have_wide_blocks() ? Path::WideBlocks : Path::Blocks; }

  explicit JisConverter(int kanji_code, Path path = fastest()) : code_(kanji_code), path_(path) {}

  // Room that convert() may need for `n` bytes: every byte can add a
  // designation, and a lead byte kept from the previous piece completes
  // here. (Vector stores reach past what they keep only while a block's
  // worth of bytes is still to come, whose room they use.)
  static constexpr std::size_t bound(std::size_t n) { return 3 * n + 8; }

  // Converts the next piece of the current line into `dst`, which has room
  // for bound(src.size()) bytes; returns the number of bytes written.
  std::size_t convert(std::span<const std::uint8_t> src, std::uint8_t* dst);

  // Converts the next piece straight to what the escape scan would make of
  // its JIS form (PrinterForm in escape_scan.h), as far as a byte that
  // would put an ESC of the text itself into JIS form: from there on the
  // escape scan must see it (the wide blocks go on past an ESC that no
  // pattern can match). `text` is left holding the bytes not converted;
  // `dst` has room for bound(text.size()) bytes. With `most`, the
  // conversion stops once it has taken at least `most` bytes, at most
  // kBlock (blocks.h) more, and reads the bytes after those for its
  // blocks, so that a long text converted in parts goes in blocks up to
  // each part's end; `dst` then has room for bound(most + kBlock) bytes.
  std::size_t convert_to_esc(std::span<const std::uint8_t>& text, std::uint8_t* dst,
                             std::size_t most = SIZE_MAX);

  // Ends a line that stopped short of its line feed: a lead byte still
  // waiting for its second byte is dropped.
  void end_line();

  // No byte of the text is held: the JIS form of the next byte begins with
  // what that byte makes of itself (an ESC of the text, with the
  // designation of single bytes before it, begins with ESC).
  bool holds_nothing() const { return lead_ == 0 && skip_ == 0; }

  // Whether the conversion is as it starts: in single bytes, with nothing
  // held from the last piece.
  bool at_rest() const { return run_ == Run::Single && holds_nothing(); }

 private:
  using Run = blocks::Run;

  template <class Form>
  std::uint8_t* convert_euc(const std::uint8_t*& p, const std::uint8_t* limit, const std::uint8_t* end,
                            std::uint8_t* dst);
  template <class Form>
  std::uint8_t* convert_sjis(const std::uint8_t*& p, const std::uint8_t* limit, const std::uint8_t* end,
                             std::uint8_t* dst);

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
  Path path_;
  Run run_ = Run::Single;
  std::uint8_t lead_ = 0;  // a lead byte (or SS2) waiting for the next byte; 0: none
  std::uint8_t skip_ = 0;  // bytes of a JIS X 0212 character still to skip
};

// Converts the line `src` (normally ending with its line feed) into `dst`,
// which holds at least JisConverter::bound(src.size()) bytes. Returns the
// number of bytes written; 0 for a kanji code other than 0, 1 or 2.
std::size_t to_jis(int kanji_code, std::span<std::uint8_t> dst, std::span<const std::uint8_t> src);

}  // namespace kanaprint
