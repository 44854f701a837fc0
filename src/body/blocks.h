// SPDX-License-Identifier: Apache-2.0
// Text converted sixty-four bytes at a time. A block is classified once,
// into one bit per byte: which bytes belong to kanji pairs. When every byte
// of the block is a single byte or a byte of a whole pair, the block is
// written run by run, each run with a few vector stores and a designation
// before it, so the switches between single bytes and kanji (every twenty
// bytes or so in real text) never leave vector code. Any other block is
// left to the byte-at-a-time conversion, which knows every rule.
//
// A run is written in stores of sixteen bytes, at least two, that may reach
// 31 bytes past it; the next run or designation overwrites them, and the
// bounds of the conversion leave room for them. Loads may read as far past
// a block, so a block is taken only when kLookahead bytes remain.
#pragma once

#include <emmintrin.h>  // SSE2, part of every x86-64 processor

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/bytes.h"

namespace kanaprint::blocks {

inline constexpr std::size_t kBlock = 64;
inline constexpr std::size_t kLookahead = kBlock + 32;

using Vec = __m128i;

inline Vec load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const Vec*>(p)); }
inline void store(std::uint8_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<Vec*>(p), v); }
inline Vec splat(int b) { return _mm_set1_epi8(static_cast<char>(b)); }

// Bytes in lo..hi, compared as signed bytes: callers bias unsigned ranges.
inline Vec in_signed(Vec v, int lo, int hi) {
  return _mm_and_si128(_mm_cmpgt_epi8(v, splat(lo - 1)), _mm_cmplt_epi8(v, splat(hi + 1)));
}

// Unsigned bytes in lo..hi.
inline Vec in_range(Vec v, int lo, int hi) {
  return in_signed(_mm_xor_si128(v, splat(0x80)), lo - 0x80, hi - 0x80);
}

// One bit per byte of the 64 at p, set where `test` gives a byte of 0xFF
// (or any byte with its high bit set).
template <class Test>
inline std::uint64_t bits(const std::uint8_t* p, Test test) {
  std::uint64_t m = 0;
  for (unsigned i = 0; i < 4; ++i)
    m |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(test(load(p + 16 * i))))} << (16 * i);
  return m;
}

// Of each run of set bits in `c`, the bits at an even distance from the
// run's start: the lead bytes, when each run is read as pairs from its
// start. Adding a run's lowest bit clears the run, so the runs that start
// at even positions are told from those that start at odd ones.
inline std::uint64_t run_leads(std::uint64_t c) {
  constexpr std::uint64_t kEven = 0x5555555555555555;
  const std::uint64_t starts = c & ~(c << 1);
  const std::uint64_t even_runs = ((c + (starts & kEven)) ^ c) & c;
  return (even_runs & kEven) | (c & ~even_runs & ~kEven);
}

// A classified block: which of its first `kept` bytes belong to pairs. A
// block that ends on a lead byte keeps 63 bytes, so the next one starts
// on that lead.
struct Block {
  std::uint64_t pairs;
  unsigned kept;
};

inline Block keep_whole_pairs(std::uint64_t pairs, std::uint64_t leads) {
  const unsigned kept = 64 - static_cast<unsigned>(leads >> 63);
  return {pairs & (~std::uint64_t{0} >> (64 - kept)), kept};
}

// Whether the 64 bytes at p hold an ESC, which the byte-at-a-time
// conversion must see in printer form (it stops there). In JIS form an ESC
// is a single byte like any other.
template <bool kEscStops>
inline bool has_esc(const std::uint8_t* p) {
  if (!kEscStops) return false;
  return bits(p, [](Vec v) { return _mm_cmpeq_epi8(v, splat(kEsc)); }) != 0;
}

// EUC-JP: a block of bytes below 80 and of pairs of bytes A1..FE, read
// from the start of each run; kept 0 for any other block, or one with an
// ESC when `kEscStops`. Bytes 80..A0 (single shifts, stray bytes) are below
// A1 as signed bytes.
template <bool kEscStops>
inline Block classify_euc(const std::uint8_t* p) {
  if (has_esc<kEscStops>(p)) return {0, 0};
  const std::uint64_t high = bits(p, [](Vec v) { return v; });
  if (high == 0) return {0, 64};  // all single bytes
  Vec stray = _mm_setzero_si128();
  for (unsigned i = 0; i < 4; ++i) {
    const Vec v = load(p + 16 * i);
    stray = _mm_or_si128(stray, _mm_or_si128(_mm_cmplt_epi8(v, splat(0xA1)), _mm_cmpeq_epi8(v, splat(0xFF))));
  }
  if (_mm_movemask_epi8(stray) != 0) return {0, 0};
  const std::uint64_t leads = run_leads(high);
  if ((high & ~leads) != leads << 1) return {0, 0};  // a run of odd length
  return keep_whole_pairs(high, leads);
}

// Shift_JIS: a byte that can lead (81..9F, E0..EF) and is not itself a
// trail leads a pair, so the leads alternate in each run of such bytes;
// the byte after each is its trail. Kept 0 when a trail is not 40..FC, and
// as classify_euc for an ESC.
template <bool kEscStops>
inline Block classify_sjis(const std::uint8_t* p) {
  if (has_esc<kEscStops>(p)) return {0, 0};
  const std::uint64_t can_lead = bits(p, [](Vec v) {
    const Vec x = _mm_xor_si128(v, splat(0x80));
    return _mm_or_si128(in_signed(x, 0x81 - 0x80, 0x9F - 0x80), in_signed(x, 0xE0 - 0x80, 0xEF - 0x80));
  });
  const std::uint64_t leads = run_leads(can_lead);
  const std::uint64_t trails = leads << 1;
  const std::uint64_t can_trail = bits(p, [](Vec v) { return in_range(v, 0x40, 0xFC); });
  if ((trails & ~can_trail) != 0) return {0, 0};
  return keep_whole_pairs(leads | trails, leads);
}

// Sixteen bytes of whole Shift_JIS pairs, leads at even positions, to JIS
// by the arithmetic of base/sjis.h: a trail above 7F first drops by one;
// trails from 9E on are cells of the even row (t - 7D, row + 1), the
// others of the odd row (t - 1F); the odd row of a lead is
// 2 * (lead - 71) + 1, or 2 * (lead - B1) + 1 for leads from E0 on.
inline Vec sjis_pairs_to_jis(Vec v) {
  const Vec t = _mm_add_epi8(v, _mm_cmplt_epi8(v, _mm_setzero_si128()));  // -1 above 7F
  const Vec even_row = _mm_cmpeq_epi8(_mm_max_epu8(t, splat(0x9E)), t);
  const Vec cell = _mm_sub_epi8(_mm_sub_epi8(t, splat(0x1F)), _mm_and_si128(even_row, splat(0x5E)));
  const Vec upper = _mm_cmpgt_epi8(_mm_xor_si128(v, splat(0x80)), splat(0xDF - 0x80));  // E0 and up
  const Vec offset = _mm_add_epi8(splat(0x71), _mm_and_si128(upper, splat(0x40)));
  const Vec base = _mm_sub_epi8(v, offset);
  const Vec row = _mm_sub_epi8(_mm_add_epi8(_mm_add_epi8(base, base), splat(1)),
                               _mm_srli_si128(even_row, 1));  // the trail's flag, moved onto its lead
  const Vec lead_lanes = _mm_set1_epi16(0x00FF);
  return _mm_or_si128(_mm_and_si128(lead_lanes, row), _mm_andnot_si128(lead_lanes, cell));
}

// Writes the kept bytes of a block classified as `b`, each run through
// `singles` or `pairs` (functions of the source, a count and the
// destination that return the new destination), `Form`'s designation
// before each run that changes the state. `in_pairs` is the state before
// the block and after it.
template <class Form, class Singles, class Pairs>
inline std::uint8_t* write_block(const std::uint8_t* p, Block b, bool& in_pairs, std::uint8_t* dst,
                                 Singles singles, Pairs pairs) {
  std::uint64_t changes = b.pairs ^ ((b.pairs << 1) | (in_pairs ? 1u : 0u));
  changes &= ~std::uint64_t{0} >> (64 - b.kept);
  unsigned at = 0;
  while (changes != 0) {
    const unsigned next = static_cast<unsigned>(std::countr_zero(changes));
    changes &= changes - 1;
    if (in_pairs) {
      dst = pairs(p + at, next - at, dst);
      std::memcpy(dst, Form::kRoman, sizeof Form::kRoman);
      dst += sizeof Form::kRoman;
    } else {
      dst = singles(p + at, next - at, dst);
      std::memcpy(dst, Form::kKanji, sizeof Form::kKanji);
      dst += sizeof Form::kKanji;
    }
    in_pairs = !in_pairs;
    at = next;
  }
  return in_pairs ? pairs(p + at, b.kept - at, dst) : singles(p + at, b.kept - at, dst);
}

// Run writers: bytes as they are, with the high bit cleared (EUC-JP pairs
// and the single bytes below 80 beside them), Shift_JIS pairs. Most runs
// are shorter than 32 bytes: two stores, and a loop only for longer ones.
template <Vec (*Transform)(Vec)>
inline std::uint8_t* write_run(const std::uint8_t* src, unsigned n, std::uint8_t* dst) {
  store(dst, Transform(load(src)));
  store(dst + 16, Transform(load(src + 16)));
  for (unsigned i = 32; i < n; i += 16) store(dst + i, Transform(load(src + i)));
  return dst + n;
}

inline Vec as_is(Vec v) { return v; }
inline Vec low_bits(Vec v) { return _mm_and_si128(v, splat(0x7F)); }

inline constexpr auto copy_bytes = write_run<as_is>;
inline constexpr auto copy_low_bits = write_run<low_bits>;
inline constexpr auto copy_sjis_pairs = write_run<sjis_pairs_to_jis>;

// Converts blocks while they classify, from a state of single bytes or of
// pairs; stops at the first block that does not, or when fewer than
// kLookahead bytes remain.
template <class Form, class Classify, class Singles, class Pairs>
inline void convert_blocks(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t*& dst,
                           bool& in_pairs, Classify classify, Singles singles, Pairs pairs) {
  while (static_cast<std::size_t>(end - p) >= kLookahead) {
    const Block b = classify(p);
    if (b.kept == 0) return;
    dst = write_block<Form>(p, b, in_pairs, dst, singles, pairs);
    p += b.kept;
  }
}

}  // namespace kanaprint::blocks
