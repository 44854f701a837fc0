// SPDX-License-Identifier: Apache-2.0
// EUC-JP and Shift_JIS to JIS form. Each is one loop with a branch on the
// lead byte; a lead byte whose second byte is in the next piece is kept in
// the converter, so a line may be converted in pieces of any size.
#include "body/to_jis.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/bytes.h"
#include "base/settings.h"
#include "base/sjis.h"
#include "body/escape_scan.h"
#include "body/blocks.h"
#include "body/wide_blocks.h"

namespace kanaprint {
namespace {


template <std::size_t N>
std::uint8_t* put(std::uint8_t* dst, const std::uint8_t (&bytes)[N]) {
  std::memcpy(dst, bytes, N);
  return dst + N;
}

// A pair is sent only when both bytes of its JIS form lie in 21..7E, the
// code positions of JIS X 0208: any other byte inside a kanji run is a
// control code to the printer (a line feed, a form feed, an ESC, the FS
// that would end the run). Otherwise the lead byte is dropped and the byte
// after it is read again as a byte of its own when it is below 80 (ASCII,
// a control code, ESC, the line feed), or dropped with the lead when it is
// 80 or above, as the web's decoders treat a bad pair.
constexpr bool is_jis_byte(std::uint8_t b) { return b >= 0x21 && b <= 0x7E; }

constexpr bool is_euc_lead(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

// Where the blocks of a conversion up to `limit` end: they go on while a
// block starts at `limit` or before (taking up to a block past it), and
// read ahead into the text after it, up to `end`.
const std::uint8_t* blocks_end_of(const std::uint8_t* limit, const std::uint8_t* end) {
  return limit + std::min<std::ptrdiff_t>(end - limit, static_cast<std::ptrdiff_t>(blocks::kLookahead));
}

// Whether the EUC-JP ESC at p, of the text, is one that no pattern of the
// escape scan can take: in JIS form the byte after it is not $, & or (.
// That holds when the next byte is such a byte below 80; a single byte of
// 80..A0 or FF; SS2 (ESC ( I comes first); a lead byte before a cell, whose
// kanji come after ESC $ B, or before a byte below 80, which is read
// again and is no pattern's first byte either. SS3 with the bytes it takes,
// and a lead with the byte of 80..A0 or FF it drops, write nothing, so the
// same holds of the token after them. It is not known when the bytes are
// not here.
bool is_lone_euc_esc(const std::uint8_t* p, const std::uint8_t* end) {
  for (++p; end - p >= 2;) {
    const std::uint8_t next = p[0];
    if (next < 0x80) return std::find(std::begin(kPatternStarts), std::end(kPatternStarts), next) == std::end(kPatternStarts);
    if (next == 0x8F) {  // SS3: the two bytes after it, never the line feed
      ++p;
      for (int left = 2; left != 0 && p != end && *p != kLineFeed; --left) ++p;
      continue;
    }
    if (!is_euc_lead(next) || p[1] < 0x80 || is_euc_lead(p[1])) return true;
    p += 2;  // a lead and the byte it drops
  }
  return false;
}

}  // namespace

// Whole blocks of text, from the state of single bytes or of kanji; the
// state goes on from where they end.
template <class Form, class... Writers>
void JisConverter::convert_blocks(const std::uint8_t*& p, const std::uint8_t* end,
                                  std::uint8_t*& dst, Writers... writers) {
  bool in_pairs = run_ == Run::Kanji;
  blocks::convert_blocks<Form>(p, end, dst, in_pairs, writers...);
  run_ = in_pairs ? Run::Kanji : Run::Single;
}

std::size_t JisConverter::convert(std::span<const std::uint8_t> src, std::uint8_t* dst) {
  const std::uint8_t* p = src.data();
  const std::uint8_t* const end = p + src.size();
  switch (code_) {
    case kEucJp: return static_cast<std::size_t>(convert_euc<JisForm>(p, end, end, dst) - dst);
    case kShiftJis: return static_cast<std::size_t>(convert_sjis<JisForm>(p, end, end, dst) - dst);
    case kJis: std::copy(src.begin(), src.end(), dst); return src.size();
    default: return 0;
  }
}

std::size_t JisConverter::convert_to_esc(std::span<const std::uint8_t>& text, std::uint8_t* dst,
                                         std::size_t most) {
  const std::uint8_t* p = text.data();
  const std::uint8_t* const end = p + text.size();
  const std::uint8_t* const limit = p + std::min(text.size(), most);
  std::uint8_t* written = dst;
  switch (code_) {
    case kEucJp: written = convert_euc<PrinterForm>(p, limit, end, dst); break;
    case kShiftJis: written = convert_sjis<PrinterForm>(p, limit, end, dst); break;
    default: {
      const std::span<const std::uint8_t> piece = text.first(static_cast<std::size_t>(limit - p));
      text = text.subspan(piece.size());
      return convert(piece, dst);
    }
  }
  text = {p, end};
  return static_cast<std::size_t>(written - dst);
}

void JisConverter::end_line() {
  run_ = Run::Single;
  lead_ = 0;
  skip_ = 0;
}

// EUC-JP:
//   A1..FE  kanji lead byte: both bytes written with the high bit cleared,
//           when the second is 21..7E or A1..FE (else as the rule above
//           is_jis_byte, at the top of this file, says)
//   8E      SS2: the next byte is a half-width katakana, written as it is
//   8F      SS3: a JIS X 0212 character, which the printer lacks; skipped
//   other   a single byte (00..8D, 90..A0, FF), written as it is
// A lead byte before the line feed has no second byte and is dropped, and
// the skip after SS3 stops before the line feed, so the line feed always
// ends the line's output.
//
// In printer form the conversion stops before an ESC of the text, and
// before SS2 that would write one as its katakana byte.
template <class Form>
std::uint8_t* JisConverter::convert_euc(const std::uint8_t*& p, const std::uint8_t* const limit,
                                        const std::uint8_t* const end, std::uint8_t* dst) {
  constexpr bool kToEsc = std::is_same_v<Form, PrinterForm>;
  const std::uint8_t* const blocks_end = blocks_end_of(limit, end);

  // What the previous piece left: the rest of a JIS X 0212 character to
  // skip, or a lead byte (or SS2) whose next byte begins this piece.
  for (; skip_ != 0 && p != end && *p != kLineFeed; ++p) --skip_;
  if (p != end) skip_ = 0;
  if (lead_ != 0 && p != end) {
    if (kToEsc && lead_ == 0x8E && *p == kEsc) return dst;
    const std::uint8_t b = lead_;
    lead_ = 0;
    dst = put_euc_pair<Form>(b, p, dst);
  }

  const std::uint8_t* scalar_end = p;
  while (p < limit) {
    if (p >= scalar_end) {
      if (kToEsc && path_ == Path::WideBlocks) {
        blocks::euc_wide_blocks(p, blocks_end, dst, run_);
        scalar_end = p + 1;  // the one token the blocks leave
      } else if (path_ != Path::Bytes && run_ != Run::Kana) {
        convert_blocks<Form>(p, blocks_end, dst, blocks::classify_euc<kToEsc>, blocks::copy_low_bits,
                             blocks::copy_low_bits);
        scalar_end = p + blocks::kBlock;  // the block that did not classify
      }
      if (p >= limit) break;
    }
    const std::uint8_t b = *p;
    if (kToEsc && b == kEsc && path_ != Path::Bytes && is_lone_euc_esc(p, end)) {
      // Dropped by the scan; as a single byte, it ends a kanji or katakana run.
      ++p;
      dst = put_run<Form>(Run::Single, dst);
      continue;
    }
    if (kToEsc && (b == kEsc || (b == 0x8E && p + 1 != end && p[1] == kEsc))) break;
    ++p;
    if (b == 0x8F) {  // SS3: the two bytes after it, never the line feed
      std::uint8_t left = 2;
      for (; left != 0 && p != end && *p != kLineFeed; ++p) --left;
      if (p == end) skip_ = left;
      continue;
    }
    if (b != 0x8E && (b < 0xA1 || b > 0xFE)) {
      dst = put_run<Form>(Run::Single, dst);
      *dst++ = b;
      continue;
    }
    if (p == end) {  // its next byte is in the next piece
      lead_ = b;
      break;
    }
    dst = put_euc_pair<Form>(b, p, dst);
  }
  return dst;
}

// `b` is SS2 or a kanji lead byte, and `p` is at the byte after it.
template <class Form>
[[gnu::always_inline]] inline std::uint8_t* JisConverter::put_euc_pair(std::uint8_t b, const std::uint8_t*& p,
                                         std::uint8_t* dst) {
  const std::uint8_t next = *p;
  if (b == 0x8E) {
    ++p;
    dst = put_run<Form>(Run::Kana, dst);
    *dst++ = next;
    if (next == kLineFeed) end_line();
    return dst;
  }
  const std::uint8_t cell = next & 0x7F;
  if (!is_jis_byte(cell)) {  // no character: the lead is dropped
    if (next >= 0x80) ++p;   // and the second byte with it
    return dst;
  }
  ++p;
  dst = put_run<Form>(Run::Kanji, dst);
  *dst++ = b & 0x7F;
  *dst++ = cell;
  return dst;
}

// Begins a run of `run`, with its designation, unless it is the current one.
template <class Form>
[[gnu::always_inline]] inline std::uint8_t* JisConverter::put_run(Run run, std::uint8_t* dst) {
  if (run_ == run) return dst;
  run_ = run;
  switch (run) {
    case Run::Single: return put(dst, Form::kRoman);
    case Run::Kanji: return put(dst, Form::kKanji);
    case Run::Kana: return put(dst, Form::kKana);
  }
  return dst;
}

namespace {

// Shift_JIS: a lead byte and its trail give the JIS pair by the arithmetic
// of base/sjis.h; every other byte, half-width katakana A1..DF included, is
// single and kept. The arithmetic is looked up, for every byte.
constexpr auto kSjisTrails = [] {
  std::array<sjis::Trail, 256> table{};
  for (int t = 0; t < 256; ++t)
    table[static_cast<std::size_t>(t)] = sjis::trail_of(static_cast<std::uint8_t>(t));
  return table;
}();
constexpr auto kSjisRows = [] {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    if (sjis::is_lead(static_cast<std::uint8_t>(b)))
      table[static_cast<std::size_t>(b)] = sjis::row_of(static_cast<std::uint8_t>(b));
  return table;
}();

// The trail bytes whose cell is 21..7E by the arithmetic: 40..FC, 7F
// included (it gives cell 60). The row of every lead byte is 21..7E.
constexpr bool is_sjis_trail(std::uint8_t t) { return t >= 0x40 && t <= 0xFC; }
static_assert([] {
  for (int t = 0; t < 256; ++t)
    if (is_sjis_trail(static_cast<std::uint8_t>(t)) !=
        is_jis_byte(sjis::trail_of(static_cast<std::uint8_t>(t)).cell))
      return false;
  return true;
}());

}  // namespace

template <class Form>
std::uint8_t* JisConverter::convert_sjis(const std::uint8_t*& p, const std::uint8_t* const limit,
                                         const std::uint8_t* const end, std::uint8_t* dst) {
  constexpr bool kToEsc = std::is_same_v<Form, PrinterForm>;
  const std::uint8_t* const blocks_end = blocks_end_of(limit, end);

  // A lead byte the previous piece left, whose trail begins this piece.
  if (lead_ != 0 && p != end) {
    const std::uint8_t b = lead_;
    lead_ = 0;
    dst = put_sjis_pair<Form>(b, p, dst);
  }

  const std::uint8_t* scalar_end = p;
  while (p < limit) {
    if (p >= scalar_end) {
      if (kToEsc && path_ == Path::WideBlocks) {
        blocks::sjis_wide_blocks(p, blocks_end, dst, run_);
        scalar_end = p + 1;  // the one token the blocks leave
      } else if (path_ != Path::Bytes) {
        convert_blocks<Form>(p, blocks_end, dst, blocks::classify_sjis<kToEsc>, blocks::copy_bytes,
                             blocks::copy_sjis_pairs);
        scalar_end = p + blocks::kBlock;  // the block that did not classify
      }
      if (p >= limit) break;
    }
    const std::uint8_t b = *p;
    if (kToEsc && b == kEsc) break;
    ++p;
    if (!sjis::is_lead(b)) {
      dst = put_run<Form>(Run::Single, dst);
      *dst++ = b;
      continue;
    }
    if (p == end) {  // its trail is in the next piece
      lead_ = b;
      break;
    }
    dst = put_sjis_pair<Form>(b, p, dst);
  }
  return dst;
}

// `b` is a lead byte, and `p` is at its trail.
template <class Form>
[[gnu::always_inline]] inline std::uint8_t* JisConverter::put_sjis_pair(std::uint8_t b, const std::uint8_t*& p,
                                          std::uint8_t* dst) {
  if (!is_sjis_trail(*p)) {  // no character: the lead is dropped
    if (*p >= 0x80) ++p;     // and the trail with it
    return dst;
  }
  const sjis::Trail trail = kSjisTrails[*p++];
  dst = put_run<Form>(Run::Kanji, dst);
  *dst++ = static_cast<std::uint8_t>(kSjisRows[b] + trail.next_row);
  *dst++ = trail.cell;
  return dst;
}

std::size_t to_jis(int kanji_code, std::span<std::uint8_t> dst, std::span<const std::uint8_t> src) {
  JisConverter converter(kanji_code);
  const std::size_t n = converter.convert(src, dst.data());
  converter.end_line();
  return n;
}

}  // namespace kanaprint

