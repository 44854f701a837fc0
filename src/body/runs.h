// SPDX-License-Identifier: Apache-2.0
// Runs of JIS text copied sixteen bytes at a time: the escape scan spends
// most of its time in runs where nothing but the bytes changes.
// Each block of sixteen is written whole and kept up to its first byte that
// ends the run, so the caller's room must allow sixteen bytes past what is
// kept (the bounds of the scan do).
#pragma once

#include <emmintrin.h>  // SSE2, part of every x86-64 processor

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"

namespace kanaprint::runs {

inline __m128i load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Keeps the bytes of a block before the first set bit of `stop` (a mask of
// one bit per byte, in memory order); true when the run goes on.
inline bool keep(unsigned stop, unsigned pair_mask, const std::uint8_t*& p, std::uint8_t*& dst) {
  const unsigned kept = stop == 0 ? 16u : static_cast<unsigned>(std::countr_zero(stop)) & pair_mask;
  p += kept;
  dst += kept;
  return stop == 0;
}

inline int mask_of(__m128i v) { return _mm_movemask_epi8(v); }

// Bytes other than ESC.
inline void copy_until_esc(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t*& dst) {
  const __m128i esc = _mm_set1_epi8(kEsc);
  while (end - p >= 16) {
    const __m128i v = load(p);
    store(dst, v);
    if (!keep(static_cast<unsigned>(mask_of(_mm_cmpeq_epi8(v, esc))), ~0u, p, dst)) return;
  }
  while (p != end && *p != kEsc) *dst++ = *p++;
}

// Past bytes that are ESC.
inline void skip_esc(const std::uint8_t*& p, const std::uint8_t* end) {
  const __m128i esc = _mm_set1_epi8(kEsc);
  while (end - p >= 16) {
    const unsigned other = ~static_cast<unsigned>(mask_of(_mm_cmpeq_epi8(load(p), esc))) & 0xFFFFu;
    if (other != 0) {
      p += std::countr_zero(other);
      return;
    }
    p += 16;
  }
  while (p != end && *p == kEsc) ++p;
}

// Whether `line` (the start of a line, at least its first byte) may be a
// hex line (".h" or ".H") or a raw line ("\\"); a lone "." may be either
// until its next byte comes.
inline bool may_escape(std::span<const std::uint8_t> line) {
  if (line[0] == '\\') return true;
  return line[0] == '.' && (line.size() == 1 || (line[1] | 0x20) == 'h');
}

// The length of the lines at the start of `text` up to and including the
// first line feed after which a line may be a hex or a raw line; all of
// `text` when there is none. Sixteen line ends are tested at a time: a line
// feed, then "\\" or "." and "h" or "H" (an ASCII letter's case is bit 20).
inline std::size_t text_lines(std::span<const std::uint8_t> text) {
  const std::uint8_t* const begin = text.data();
  const std::uint8_t* const end = begin + text.size();
  const __m128i lf = _mm_set1_epi8(kLineFeed);
  const __m128i dot = _mm_set1_epi8('.');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i h = _mm_set1_epi8('h');
  const __m128i lower = _mm_set1_epi8(0x20);
  const std::uint8_t* p = begin;
  for (; end - p > 17; p += 16) {
    const __m128i next = load(p + 1);
    const __m128i hex = _mm_and_si128(_mm_cmpeq_epi8(next, dot),
                                      _mm_cmpeq_epi8(_mm_or_si128(load(p + 2), lower), h));
    const __m128i starts = _mm_or_si128(hex, _mm_cmpeq_epi8(next, backslash));
    const unsigned found = static_cast<unsigned>(mask_of(_mm_and_si128(_mm_cmpeq_epi8(load(p), lf), starts)));
    if (found != 0) return static_cast<std::size_t>(p - begin) + static_cast<unsigned>(std::countr_zero(found)) + 1;
  }
  for (; p + 1 < end; ++p)
    if (*p == kLineFeed && may_escape({p + 1, end})) return static_cast<std::size_t>(p - begin) + 1;
  return text.size();
}

}  // namespace kanaprint::runs
