// SPDX-License-Identifier: Apache-2.0
// Finding plain text. EUC-JP is checked 64 bytes at a time: each byte is
// classed in vector code, and the kanji pairs are found among the high
// bytes with bit arithmetic on the block's masks, so that runs of ASCII and
// kanji that change every few bytes stay in the same loop; the same masks
// tell where the lines end. UTF-8 goes a
// character at a time through the one JIS X 0208 table as it is indexed by
// three-byte sequences, four of them at a time where it can.
#include "text/plain.h"

#include <immintrin.h>  // SSE2 (every x86-64 processor), AVX2 (most)

#include <algorithm>
#include <bit>
#include <cstring>

#include "printer/jis0208.h"

namespace kanaprint::text {
namespace {

constexpr bool in(std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; }

// A pair of EUC-JP bytes that is a character of JIS X 0208.
bool jis0208_pair(std::uint8_t lead, std::uint8_t trail) {
  return in(lead, 0xA1, 0xFE) && in(trail, 0xA1, 0xFE) && printer::is_jis0208(lead & 0x7F, trail & 0x7F);
}

// The classes of 64 bytes, a bit for each byte in memory order.
struct Classes {
  std::uint64_t ok;        // plain text, as far as one byte tells
  std::uint64_t high;      // A1..FE: a byte of a pair
  std::uint64_t lead;      // as a lead, of a row that holds every pair it may begin
  std::uint64_t controls;  // HT, LF, CR
  std::uint64_t line_feeds;
  std::uint64_t printing;  // printable ASCII but the space, A1..FE
};

constexpr std::uint64_t kEven = 0x5555555555555555;  // bits 0, 2, 4, ...
constexpr std::uint64_t kOdd = ~kEven;

// The lead bytes among the high bytes of a block that starts between
// characters: in each run of high bytes the first, the third, and so on.
// Adding a run's first bit to the run carries through it, so `high + even
// starts` clears exactly the runs that start at an even bit.
constexpr std::uint64_t leads_of(std::uint64_t high) {
  const std::uint64_t starts = high & ~(high << 1);
  const std::uint64_t even_runs = high & ~(high + (starts & kEven));
  return (even_runs & kEven) | (high & ~even_runs & kOdd);
}

// The bits below bit n, 0..64.
constexpr std::uint64_t below(int n) { return n == 0 ? 0 : ~std::uint64_t{0} >> (64 - n); }

// Comparisons are of signed bytes, as SSE2 and AVX2 compare: a range is
// within one half (00..7F or 80..FF).
struct Sse2 {
  using V = __m128i;
  static constexpr int kWidth = 16;
  static V load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static V byte(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static V is(V v, std::uint8_t b) { return _mm_cmpeq_epi8(v, byte(b)); }
  static V within(V v, std::uint8_t low, std::uint8_t high) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, byte(static_cast<std::uint8_t>(low - 1))),
                         _mm_cmpgt_epi8(byte(static_cast<std::uint8_t>(high + 1)), v));
  }
  static V eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V gt(V a, V b) { return _mm_cmpgt_epi8(a, b); }
  static V either(V a, V b) { return _mm_or_si128(a, b); }
  static V both(V a, V b) { return _mm_and_si128(a, b); }
  static V but_not(V a, V b) { return _mm_andnot_si128(b, a); }
  static std::uint64_t mask(V v) { return static_cast<std::uint16_t>(_mm_movemask_epi8(v)); }
};

namespace sse2 {
using L = Sse2;
#include "text/plain_blocks.inc"
}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
struct Avx2 {
  using V = __m256i;
  static constexpr int kWidth = 32;
  static V load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static V byte(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static V is(V v, std::uint8_t b) { return _mm256_cmpeq_epi8(v, byte(b)); }
  static V within(V v, std::uint8_t low, std::uint8_t high) {
    return _mm256_and_si256(_mm256_cmpgt_epi8(v, byte(static_cast<std::uint8_t>(low - 1))),
                            _mm256_cmpgt_epi8(byte(static_cast<std::uint8_t>(high + 1)), v));
  }
  static V eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V gt(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
  static V either(V a, V b) { return _mm256_or_si256(a, b); }
  static V both(V a, V b) { return _mm256_and_si256(a, b); }
  static V but_not(V a, V b) { return _mm256_andnot_si256(b, a); }
  static std::uint64_t mask(V v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
};

namespace avx2 {
using L = Avx2;
#include "text/plain_blocks.inc"
}  // namespace avx2
#pragma GCC pop_options

// AVX2 where the processor has it, with the bit instructions that come
// with it (every x86-64 processor has SSE2).
bool avx2_here() {
  static const bool here =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
      __builtin_cpu_supports("popcnt");
  return here;
}

// The first byte below 80 from `p` on, or `end`.
const std::uint8_t* seven_bit_from(const std::uint8_t* p, const std::uint8_t* end) {
  for (; end - p >= 16; p += 16) {
    const auto high = static_cast<unsigned>(Sse2::mask(Sse2::load(p)));
    if (high != 0xFFFF) return p + std::countr_zero(~high);
  }
  while (p < end && *p >= 0x80) ++p;
  return p;
}

// The EUC-JP pair of a JIS X 0208 code, at `o`.
void put_euc(printer::JisCode code, std::uint8_t* o) {
  o[0] = static_cast<std::uint8_t>(code >> 8 | 0x80);
  o[1] = static_cast<std::uint8_t>(code | 0x80);
}

// The EUC-JP pair of the three-byte UTF-8 character whose bytes (and one
// more, left out) are `word`, little-endian; 0 when it is not in JIS X
// 0208. The table's words are written as they are: the low byte first.
std::uint16_t euc_of_three(std::uint32_t word) { return printer::kEucOfUtf8Payload[printer::utf8_payload(word)]; }
static_assert(std::endian::native == std::endian::little);

// Four characters of three bytes at `p` that are all in JIS X 0208:
// written to `o` as EUC-JP, and true. Written whatever they are; false
// when one is not. The twelve bytes are read before anything is written,
// so no store can be taken to change what is still to be read, and their
// form is checked at once: lead bytes E0..EF at 0, 3, 6 and 9, continuation
// bytes 80..BF between. The table does the rest, without a branch.
bool four_three_bytes(const std::uint8_t* p, std::uint8_t* o) {
  std::uint8_t in[16] = {};
  std::memcpy(in, p, 12);
  std::uint64_t first = 0;
  std::uint32_t last = 0;
  std::memcpy(&first, in, 8);
  std::memcpy(&last, in + 8, 4);
  bool plain = (first & 0xC0F0C0C0F0C0C0F0) == 0x80E08080E08080E0 && (last & 0xC0C0F0C0) == 0x8080E080;
  std::uint16_t euc[4];
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = 0;
    std::memcpy(&word, in + 3 * i, 4);
    euc[i] = euc_of_three(word);
    plain &= euc[i] != 0;
  }
  std::memcpy(o, euc, sizeof euc);
  return plain;
}

// One character of three bytes at `p`, as above.
bool three_bytes(const std::uint8_t* p, std::uint8_t* o) {
  if ((p[0] & 0xF0) != 0xE0 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return false;
  const std::uint16_t euc = euc_of_three(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16);
  if (euc == 0) return false;
  std::memcpy(o, &euc, 2);
  return true;
}

}  // namespace

PlainScan scan_plain_euc(std::span<const std::uint8_t> euc, PlainBlock* blocks, Lanes lanes) {
  if (lanes == Lanes::kWidest && avx2_here()) return avx2::blocks_of<true>(euc, blocks);
  return sse2::blocks_of<true>(euc, blocks);
}

std::size_t plain_blocks(std::span<const std::uint8_t> euc, PlainBlock* blocks, Lanes lanes) {
  if (lanes == Lanes::kWidest && avx2_here()) return avx2::blocks_of<false>(euc, blocks).blocks;
  return sse2::blocks_of<false>(euc, blocks).blocks;
}

PlainRun plain_utf8_to_euc(std::span<const std::uint8_t> utf8, std::uint8_t* euc) {
  const std::uint8_t* const begin = utf8.data();
  const std::uint8_t* const end = begin + utf8.size();
  const std::uint8_t* p = begin;
  std::uint8_t* o = euc;
  while (p < end) {
    const std::uint8_t b = *p;
    if (b < 0x80) {
      if (!plain_seven_bit(b)) break;
      // ASCII, sixteen bytes at a time while all of them are plain.
      while (end - p >= 16) {
        const __m128i v = Sse2::load(p);
        const __m128i plain = Sse2::either(Sse2::within(v, 0x20, 0x7E),
                                           Sse2::either(Sse2::is(Sse2::either(v, Sse2::byte(0x04)), 0x0D), Sse2::is(v, 0x0A)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
        const auto stop = static_cast<unsigned>(~Sse2::mask(plain) & 0xFFFF);
        const int kept = stop == 0 ? 16 : std::countr_zero(stop);
        p += kept;
        o += kept;
        if (stop != 0) break;
      }
      if (end - p < 16 && p < end && plain_seven_bit(*p)) *o++ = *p++;
      continue;
    }
    if ((b & 0xF0) == 0xE0) {
      // A run of characters of three bytes, up to the next ASCII byte:
      // four at a time, each judged and written without a branch of its
      // own, then the rest one at a time.
      const std::uint8_t* const run = seven_bit_from(p, end);
      while (run - p >= 12 && four_three_bytes(p, o)) {
        p += 12;
        o += 8;
      }
      while (run - p >= 3 && three_bytes(p, o)) {
        p += 3;
        o += 2;
      }
      if (p == run) continue;
      if ((*p & 0xF0) == 0xE0) break;  // one that is not plain
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {  // two bytes: Latin-1 symbols, Greek, Cyrillic
      if (end - p < 2 || (p[1] & 0xC0) != 0x80) break;
      const printer::JisCode code = printer::jis0208_code((b & 0x1Fu) << 6 | (p[1] & 0x3Fu));
      if (code == 0) break;
      put_euc(code, o);
      p += 2;
      o += 2;
      continue;
    }
    break;
  }
  return {static_cast<std::size_t>(p - begin), static_cast<std::size_t>(o - euc)};
}

}  // namespace kanaprint::text
