// SPDX-License-Identifier: Apache-2.0
// Finding plain text. EUC-JP is checked 64 bytes at a time: each byte is
// classed in vector code, and the kanji pairs are found among the high
// bytes with bit arithmetic on the block's masks, so that runs of ASCII and
// kanji that change every few bytes stay in the same loop; the same masks
// tell where the lines end. UTF-8 goes through the one JIS X 0208 table as
// it is indexed by three-byte sequences: 64 bytes of ASCII and such
// characters mixed at once, their pairs put over a copy of the block that
// is then compacted, and where a block is not all of them, a run of ASCII
// a vector at a time and a run of kanji four characters at a time.
#include "text/plain.h"

#include <immintrin.h>  // SSE2 (every x86-64 processor), AVX2 (most)

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/avx2.h"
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

// The EUC-JP pair of a JIS X 0208 code, at `o`.
void put_euc(printer::JisCode code, std::uint8_t* o) {
  o[0] = static_cast<std::uint8_t>(code >> 8 | 0x80);
  o[1] = static_cast<std::uint8_t>(code | 0x80);
}

static_assert(std::endian::native == std::endian::little);  // the table's words are written as they are

// Comparisons are of signed bytes, as SSE2 and AVX2 compare: a range is
// within one half (00..7F or 80..FF).
struct Sse2 {
  using V = __m128i;
  static constexpr int kWidth = 16;
  static V load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static V byte(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  template <std::uint8_t b>
  static V constant() {
    return byte(b);
  }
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
  static void store(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static std::size_t payload(std::uint32_t bytes) { return printer::utf8_payload(bytes); }
  static std::size_t lowest(std::uint64_t bits) { return static_cast<std::size_t>(std::countr_zero(bits)); }
  // No instruction compacts bits: the text a mixed block writes is scanned
  // for its blocks afterwards, and its bytes are compacted one at a time.
  static constexpr bool kCompact = false;
  static std::uint64_t compact(std::uint64_t bits, std::uint64_t) { return bits; }
  // The bytes of `word` where the low eight bits of `kept` have a bit,
  // moved down together.
  static std::uint64_t compact_bytes(std::uint64_t word, std::uint32_t kept) {
    std::uint64_t bytes = 0;
    int to = 0;
    for (int at = 0; at < 8; ++at) {
      if ((kept >> at & 1) == 0) continue;
      bytes |= (word >> 8 * at & 0xFF) << 8 * to;
      ++to;
    }
    return bytes;
  }
};

namespace sse2 {
using L = Sse2;
#include "text/plain_blocks.inc"
}  // namespace sse2

// The bytes of the vector constants of the UTF-8 mixed blocks, each over
// 32 bytes: the AVX2 loops read them as memory operands, where GCC would
// build each again from a general register in every block.
constexpr std::uint8_t kConstantBytes[] = {0x04, 0x0A, 0x0D, 0x20, 0x7F, 0xC0, 0xC1, 0xDF, 0xE0, 0xF0};

// The row of `b`, or the number of rows where it has none.
constexpr std::size_t constant_row(std::uint8_t b) {
  std::size_t i = 0;
  while (i < std::size(kConstantBytes) && kConstantBytes[i] != b) ++i;
  return i;
}

struct ConstantRows {
  alignas(32) std::uint8_t rows[std::size(kConstantBytes)][32];
};
constexpr ConstantRows kConstantRows = [] {
  ConstantRows c{};
  for (std::size_t i = 0; i < std::size(kConstantBytes); ++i) std::ranges::fill(c.rows[i], kConstantBytes[i]);
  return c;
}();

KANAPRINT_AVX2_BEGIN
struct Avx2 {
  using V = __m256i;
  static constexpr int kWidth = 32;
  static V load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static V byte(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  // `b` over the lanes, read from kConstantRows: the table's address passes
  // through an empty asm, so that the compiler knows nothing of its rows.
  template <std::uint8_t b>
  static V constant() {
    constexpr std::size_t row = constant_row(b);
    static_assert(row < std::size(kConstantBytes), "a constant without its row");
    const ConstantRows* rows = &kConstantRows;
    asm("" : "+r"(rows));
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(rows->rows[row]));
  }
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
  static void store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  // The payload bits lie at 0..3, 8..13 and 16..21 of the bytes.
  static std::size_t payload(std::uint32_t bytes) { return _pext_u64(bytes, 0x3F3F0F); }
  // The number of the lowest bit set, 64 for none.
  static std::size_t lowest(std::uint64_t bits) { return _tzcnt_u64(bits); }
  // The bits of `bits` where `kept` has them, moved down together.
  static constexpr bool kCompact = true;
  static std::uint64_t compact(std::uint64_t bits, std::uint64_t kept) { return _pext_u64(bits, kept); }
  static std::uint64_t compact_bytes(std::uint64_t word, std::uint32_t kept) {
    return _pext_u64(word, _pdep_u64(kept, 0x0101010101010101) * 0xFF);
  }
};

namespace avx2 {
using L = Avx2;
#include "text/plain_blocks.inc"
}  // namespace avx2
KANAPRINT_AVX2_END

}  // namespace

PlainScan scan_plain_euc(std::span<const std::uint8_t> euc, PlainBlock* blocks, Lanes lanes) {
  if (lanes == Lanes::kWidest && have_avx2()) return avx2::blocks_of<true>(euc, blocks);
  return sse2::blocks_of<true>(euc, blocks);
}

std::size_t plain_blocks(std::span<const std::uint8_t> euc, PlainBlock* blocks, Lanes lanes) {
  if (lanes == Lanes::kWidest && have_avx2()) return avx2::blocks_of<false>(euc, blocks).blocks;
  return sse2::blocks_of<false>(euc, blocks).blocks;
}

PlainRun plain_utf8_to_euc(std::span<const std::uint8_t> utf8, std::uint8_t* euc, PlainBlock* blocks, Lanes lanes) {
  if (lanes == Lanes::kWidest && have_avx2()) return avx2::utf8_to_euc(utf8, euc, blocks);
  return sse2::utf8_to_euc(utf8, euc, blocks);
}

}  // namespace kanaprint::text
