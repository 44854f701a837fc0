// SPDX-License-Identifier: Apache-2.0
// The wide block conversion. A block of 64 bytes is read as masks of one
// bit per byte; the byte-at-a-time rules of to_jis.cpp become arithmetic on
// those masks, and the block is written eight bytes at a time by shuffles
// from tables, with no branch on the text.
#include "body/wide_blocks.h"

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/avx2.h"
#include "base/bytes.h"
#include "base/sjis.h"
#include "body/blocks.h"
#include "body/escape_scan.h"

namespace kanaprint::blocks {

bool have_wide_blocks() {
  return have_avx2();
}

namespace {

// The tables of the writer (plain data, built at compile time).
//
// A row of the shuffle slots that write a group of eight bytes d0..d7
// with a command before each byte i for which `begins(i)`: the slot of its
// FS, that of its second byte `second(i)`, then i. Returns the row's length.
using Row = std::array<std::uint8_t, 32>;
template <class Begins, class Second>
constexpr unsigned expand_row(Row& row, std::uint8_t fs, Begins begins, Second second) {
  unsigned at = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (begins(i)) {
      row[at++] = fs;
      row[at++] = second(i);
    }
    row[at++] = static_cast<std::uint8_t>(i);
  }
  return at;
}

// kExpand[c]: a group with a command before each byte i whose bit is set
// in c. The shuffle's source holds the data bytes at 0..7 and the second
// byte of each one's command at 8..15; a slot of 80 takes FS (the blend
// below puts it there, as the shuffle gives 0).
struct Expand {
  alignas(32) std::array<Row, 256> slots;
};
constexpr Expand kExpand = [] {
  Expand table{};
  for (unsigned c = 0; c < 256; ++c)
    expand_row(table.slots[c], 0x80, [c](unsigned i) { return ((c >> i) & 1) != 0; },
               [](unsigned i) { return static_cast<std::uint8_t>(8 + i); });
  return table;
}();

// kCompress[k]: the bytes of a group whose bits are set in k, in order, at
// 0..7, and their commands' second bytes at 8..15.
struct Compress {
  alignas(16) std::array<std::array<std::uint8_t, 16>, 256> slots;
};
constexpr Compress kCompress = [] {
  Compress table{};
  for (unsigned k = 0; k < 256; ++k) {
    unsigned at = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if ((k >> i) & 1) {
        table.slots[k][at] = static_cast<std::uint8_t>(i);
        table.slots[k][8 + at] = static_cast<std::uint8_t>(8 + i);
        ++at;
      }
    }
  }
  return table;
}();

// kRuns[k]: a group of a block whose kanji runs and runs of single bytes
// follow one another with nothing dropped, a command before each run: bit
// 0 of k is set when the byte before the group is a kanji byte, bit 1 + i
// when byte i is. The shuffle's source holds the data
// bytes at 0..7 and FS, & and . at 8, 9 and 10: a byte that begins a kanji
// run takes FS & before it, one that begins single bytes FS . (the runs
// alternate, so the command follows from the bits alone). A group's
// output is its eight bytes and two for each command, at most 24; the
// slots past it put bytes of no consequence there.
inline constexpr std::uint8_t kRunsFs = 8, kRunsKanji = 9, kRunsSingle = 10;
struct Runs {
  alignas(32) std::array<Row, 512> slots;
};
constexpr unsigned runs_row(Row& row, unsigned k) {
  const auto kanji = [k](unsigned i) { return ((k >> (i + 1)) & 1) != 0; };
  return expand_row(
      row, kRunsFs, [k, kanji](unsigned i) { return kanji(i) != (((k >> i) & 1) != 0); },
      [kanji](unsigned i) { return kanji(i) ? kRunsKanji : kRunsSingle; });
}
constexpr Runs kRuns = [] {
  Runs table{};
  for (unsigned k = 0; k < 512; ++k) runs_row(table.slots[k], k);
  return table;
}();
// write_runs places each group by its length: a command begins at each
// bit of k that differs from the one above it.
static_assert([] {
  for (unsigned k = 0; k < 512; ++k) {
    Row row{};
    if (runs_row(row, k) != 8 + 2 * static_cast<unsigned>(std::popcount((k ^ (k >> 1)) & 0xFFu))) return false;
  }
  return true;
}());

// Each byte value over 32 bytes. The vector constants of the blocks are
// read from here where they are used, as memory operands, rather than
// built again from a general register in every block.
struct Splats {
  alignas(32) std::uint8_t rows[256][32];
};
constexpr Splats kSplats = [] {
  Splats s{};
  for (unsigned b = 0; b < 256; ++b)
    for (std::uint8_t& x : s.rows[b]) x = static_cast<std::uint8_t>(b);
  return s;
}();

}  // namespace

// Everything below is compiled for AVX2 and BMI2 and runs only when
// have_wide_blocks() says so. It is all file-local: no inline function of a
// header is compiled here for another processor than the rest.
KANAPRINT_AVX2_BEGIN

namespace {

using V = __m256i;

[[gnu::always_inline]] inline V load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
[[gnu::always_inline]] inline void store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
[[gnu::always_inline]] inline V splat(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }
// The same from kSplats, for the loops in which GCC would build each
// constant again from a general register in every block: the table's
// address passes through an empty asm, so that the compiler knows nothing
// of its rows and reads them, as memory operands.
[[gnu::always_inline]] inline V loaded(int b) {
  const Splats* table = &kSplats;
  asm("" : "+r"(table));
  return _mm256_load_si256(reinterpret_cast<const V*>(table->rows[static_cast<std::uint8_t>(b)]));
}

// Unsigned bytes in lo..hi: v - lo, wrapping, is at most hi - lo.
template <V (*Splat)(int) = splat>
[[gnu::always_inline]] inline V in_range(V v, int lo, int hi) {
  const V d = _mm256_sub_epi8(v, Splat(lo));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(d, Splat(hi - lo)), d);
}
// The same for a range of at most 80 bytes, in two steps: v moved so that
// lo becomes 80, the least signed byte, and compared as signed.
template <V (*Splat)(int) = splat>
[[gnu::always_inline]] inline V in_short_range(V v, int lo, int hi) {
  return _mm256_cmpgt_epi8(Splat(hi - lo + 1 - 0x80), _mm256_sub_epi8(v, Splat(lo - 0x80)));
}
[[gnu::always_inline]] inline V equal(V v, int b) { return _mm256_cmpeq_epi8(v, splat(b)); }

// One bit per byte of a block from its two halves' byte masks.
[[gnu::always_inline]] inline std::uint64_t bits(V lo, V hi) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lo))} |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))} << 32;
}

// The reverse: a byte of FF for each set bit of m. Each byte of the
// vector takes the byte of m that holds its bit, then tests that bit.
[[gnu::always_inline]] inline V bytes_of(std::uint32_t m) {
  const V spread = _mm256_shuffle_epi8(
      _mm256_set1_epi32(static_cast<int>(m)),
      _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3,
                       3, 3, 3, 3, 3));
  const V bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// A mask of the byte after each byte: bit 63 comes from the byte after the
// block.
[[gnu::always_inline]] inline std::uint64_t next_of(std::uint64_t m, bool after) { return (m >> 1) | (std::uint64_t{after} << 63); }

// The bits of `seeds`, each carried on through the run of `dropped` bits
// that starts at it, to the first bit after that run. A seed at the start
// of a run, added to the run, clears it and carries into the bit above;
// xor with the run gives the run and that bit. Seeds that are not in
// `dropped` stay as they are.
[[gnu::always_inline]] inline std::uint64_t carry_through(std::uint64_t seeds, std::uint64_t dropped) {
  return (((seeds & dropped) + dropped) ^ dropped) | seeds;
}

// A classified block: which bytes are written (`kept`), which of them
// begin a new run and so take a command first (`changes`), how many bytes
// it takes, and the run after it.
struct Plan {
  std::uint64_t kept;
  std::uint64_t changes;
  unsigned length;
  Run run;
};

// The runs of a block whose bytes are each a kanji byte, a katakana byte,
// a single byte, or dropped, given the run before it. A kept byte changes
// the run when its run is not that of the kept byte before it, dropped
// bytes between them left aside: the bit of "the kept byte before was a
// kanji byte" is the kanji bits moved up by one and carried through the
// dropped bytes (the run before the block enters as a seed at bit 0).
[[gnu::always_inline]] inline Plan plan_runs(std::uint64_t kanji, std::uint64_t kana, std::uint64_t singles, unsigned length,
               Run run) {
  const std::uint64_t within = length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
  kanji &= within;
  kana &= within;
  const std::uint64_t kept = kanji | kana | (singles & within);
  const std::uint64_t dropped = within & ~kept;
  const std::uint64_t after_kanji =
      carry_through((kanji << 1) | std::uint64_t{run == Run::Kanji}, dropped) & kept;
  const std::uint64_t after_kana = carry_through((kana << 1) | std::uint64_t{run == Run::Kana}, dropped) & kept;
  const std::uint64_t changes = ((kanji ^ after_kanji) | (kana ^ after_kana)) & kept;
  if (kept != 0) {
    const std::uint64_t last = std::uint64_t{1} << (63 - std::countl_zero(kept));
    run = (kanji & last) ? Run::Kanji : (kana & last) ? Run::Kana : Run::Single;
  }
  return {kept, changes, length, run};
}

// Where a block stops: before its first byte in `hard`, and before a lead
// whose second byte is the block's 65th.
[[gnu::always_inline]] inline unsigned length_of(std::uint64_t hard, std::uint64_t firsts) {
  const unsigned length = hard != 0 ? static_cast<unsigned>(std::countr_zero(hard)) : 64u;
  return (firsts >> 63) != 0 && length == 64 ? 63u : length;
}

// Writes a planned block: `data` is its 64 bytes as they are written,
// `second` the second byte of the command each would take (& for a
// kanji byte, . for any other). Each group of eight bytes is one shuffle
// of 32 bytes: the group's data and second bytes broadcast to both halves
// of a vector, compressed first to its kept bytes when some are dropped,
// then spread out by kExpand with the commands between. The group's output
// is its kept bytes and two bytes a change; the 32 bytes stored past that
// are overwritten by the next group, or lie in the room's margin.
template <bool kDrops>
[[gnu::always_inline]] inline std::uint8_t* write_groups(const V (&data)[2], const V (&second)[2], const Plan& plan,
                           std::uint8_t* dst) {
  const V fs = splat(kFs);
  for (unsigned half = 0; half < 2; ++half) {
    const V low = _mm256_unpacklo_epi64(data[half], second[half]);   // groups 0 and 2 of the half
    const V high = _mm256_unpackhi_epi64(data[half], second[half]);  // groups 1 and 3
    const V groups[4] = {_mm256_permute2x128_si256(low, low, 0x00), _mm256_permute2x128_si256(high, high, 0x00),
                         _mm256_permute2x128_si256(low, low, 0x11), _mm256_permute2x128_si256(high, high, 0x11)};
    for (unsigned q = 0; q < 4; ++q) {
      const unsigned at = 32 * half + 8 * q;
      if (at >= plan.length) return dst;
      const auto kept = static_cast<std::uint32_t>((plan.kept >> at) & 0xFF);
      const auto changes = static_cast<std::uint32_t>((plan.changes >> at) & 0xFF);
      V source = groups[q];
      std::uint32_t spread = changes;
      if constexpr (kDrops) {
        const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kCompress.slots[kept].data()));
        source = _mm256_shuffle_epi8(source, _mm256_broadcastsi128_si256(order));
        spread = _pext_u32(changes, kept);
      }
      const V slots = _mm256_load_si256(reinterpret_cast<const V*>(kExpand.slots[spread].data()));
      store(dst, _mm256_blendv_epi8(_mm256_shuffle_epi8(source, slots), fs, slots));
      dst += static_cast<unsigned>(std::popcount(kept) + 2 * std::popcount(changes));
    }
  }
  return dst;
}

// Writes a block by its plan, `kanji` marking its kanji bytes (a bit for
// each, or a byte of FF in two vectors). Many blocks of real text
// begin no run at all: those are stored as they are. Any other is written
// by the shuffles of write_groups, which cost the same however many runs a
// block holds (real text changes runs every ten bytes or so, and a loop
// over them mispredicts its branches).
template <class Kanji>
[[gnu::always_inline]] inline std::uint8_t* write_planned(const V (&data)[2], const Kanji& kanji,
                                                        const Plan& plan, std::uint8_t* dst) {
  const std::uint64_t within = plan.length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << plan.length) - 1;
  const bool drops = plan.kept != within;
  if (!drops && plan.changes == 0) {
    store(dst, data[0]);
    store(dst + 32, data[1]);
    return dst + plan.length;
  }
  V lanes[2];
  if constexpr (std::is_integral_v<Kanji>) {
    lanes[0] = bytes_of(static_cast<std::uint32_t>(kanji));
    lanes[1] = bytes_of(static_cast<std::uint32_t>(kanji >> 32));
  } else {
    lanes[0] = kanji[0];
    lanes[1] = kanji[1];
  }
  // '&' and '.' differ in bit 08 alone.
  static_assert(('.' ^ '&') == 0x08);
  const V second[2] = {_mm256_xor_si256(splat('.'), _mm256_and_si256(lanes[0], splat(0x08))),
                       _mm256_xor_si256(splat('.'), _mm256_and_si256(lanes[1], splat(0x08)))};
  return drops ? write_groups<true>(data, second, plan, dst) : write_groups<false>(data, second, plan, dst);
}

[[gnu::always_inline]] inline bool is_cell(std::uint8_t b) { return b >= 0x21 && b <= 0x7E; }

// The byte tests of the blocks, and their masks over a block.
template <V (*Test)(V)>
[[gnu::always_inline]] inline std::uint64_t mask(const V (&v)[2]) {
  return bits(Test(v[0]), Test(v[1]));
}
[[gnu::always_inline]] inline V is_esc(V x) { return equal(x, kEsc); }
[[gnu::always_inline]] inline V is_line_feed(V x) { return equal(x, kLineFeed); }
[[gnu::always_inline]] inline V is_euc_lead(V x) { return in_range(x, 0xA1, 0xFE); }
[[gnu::always_inline]] inline V is_ss2(V x) { return equal(x, 0x8E); }
[[gnu::always_inline]] inline V is_ss3(V x) { return equal(x, 0x8F); }
[[gnu::always_inline]] inline V is_euc_cell(V x) { return in_range(_mm256_and_si256(x, splat(0x7F)), 0x21, 0x7E); }
// Shift_JIS lead bytes as one range: xor 5F turns 80..9F into C0..DF (80
// itself into DF) and E0..EF into B0..BF, so the leads become B0..DE.
// The bytes that are no trail, 00..3F and FD..FF, are one range of 43
// bytes from FD on, wrapping past FF. Each is a test of two steps (three
// with the xor), where the two ranges of leads took five and 40..FC three.
inline constexpr int kLeadFlip = 0x5F;
inline constexpr int kNonTrailFirst = 0xFD, kNonTrailLast = 0xFD + 0x42;
// in_short_range for one byte, as the vector instructions compute it.
constexpr bool in_short_range_of(int b, int lo, int hi) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(b - (lo - 0x80))) < hi - lo + 1 - 0x80;
}
static_assert([] {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (in_short_range_of(b ^ kLeadFlip, 0xB0, 0xDE) != sjis::is_lead(byte)) return false;
    if (in_short_range_of(b, kNonTrailFirst, kNonTrailLast) == (b >= 0x40 && b <= 0xFC)) return false;
  }
  return true;
}());
[[gnu::always_inline]] inline V is_sjis_lead(V x) {
  return in_short_range<loaded>(_mm256_xor_si256(x, loaded(kLeadFlip)), 0xB0, 0xDE);
}
[[gnu::always_inline]] inline V is_sjis_non_trail(V x) { return in_short_range<loaded>(x, kNonTrailFirst, kNonTrailLast); }

// ESC of the text that no pattern of the escape scan can match: the byte
// after it is below 80 (a single byte, or another ESC), so that JIS form
// puts no designation between them, and none of kPatternStarts. In JIS
// form such an ESC only ends the run it is in and is then dropped; the
// blocks drop it and leave the run at the next byte they keep, which is
// that single byte, or, after a run of such ESC, the conversion leaves it
// before the ESC that ends the run.
[[gnu::always_inline]] inline bool begins_no_pattern(std::uint8_t b) {
  return b < 0x80 && b != kPatternStarts[0] && b != kPatternStarts[1] && b != kPatternStarts[2];
}
[[gnu::always_inline]] inline V is_pattern_start(V x) {
  return _mm256_or_si256(_mm256_or_si256(equal(x, kPatternStarts[0]), equal(x, kPatternStarts[1])),
                         equal(x, kPatternStarts[2]));
}
[[gnu::always_inline]] inline V is_no_pattern_start(V x) {
  const V low = _mm256_cmpgt_epi8(x, splat(-1));
  return _mm256_andnot_si256(is_pattern_start(x), low);
}
[[gnu::always_inline]] inline std::uint64_t lone_escs(const V (&v)[2], std::uint64_t esc, std::uint8_t after) {
  return esc & next_of(mask<is_no_pattern_start>(v), begins_no_pattern(after));
}

// In Shift_JIS an ESC is also lone before a byte of 80 or above that leads
// no pair (half-width katakana, 80, A0, F0..FF): the conversion writes that
// byte as a single byte, so that again no designation comes between them,
// and no pattern begins with it. `lead` marks the block's lead bytes.
[[gnu::always_inline]] inline bool begins_no_sjis_pattern(std::uint8_t b) {
  return !sjis::is_lead(b) && b != kPatternStarts[0] && b != kPatternStarts[1] && b != kPatternStarts[2];
}
[[gnu::always_inline]] inline std::uint64_t lone_sjis_escs(const V (&v)[2], std::uint64_t esc, std::uint64_t lead,
                                                           std::uint8_t after) {
  return esc & next_of(~(mask<is_pattern_start>(v) | lead), begins_no_sjis_pattern(after));
}

// A block of bytes below 80 with no ESC, from any run: the bytes as they
// are, after a command when the run was not single.
[[gnu::always_inline]] inline bool put_ascii(const V (&v)[2], Run& run, std::uint8_t*& dst) {
  if (bits(v[0], v[1]) != 0 || mask<is_esc>(v) != 0) return false;
  if (run != Run::Single) {
    *dst++ = kKanjiOff[0];
    *dst++ = kKanjiOff[1];
    run = Run::Single;
  }
  store(dst, v[0]);
  store(dst + 32, v[1]);
  dst += 64;
  return true;
}

// EUC-JP, one block; returns the bytes it took (0: the block begins with a
// byte the byte-at-a-time conversion must take).
//
// Tokens: a lead byte A1..FE takes the byte after it when that byte, its
// high bit cleared, is 21..7E (a kanji) or when it is 80 or above (dropped
// with the lead); SS2 always takes the byte after it; every other byte is
// a token of one. The bytes that would take two are known for each byte
// at once (the next byte is the mask moved down by one), and in each run
// of such bytes the tokens start at even distances from the run's start
// (run_leads): the byte before a run is never one that takes the run's
// first byte. SS3 takes three bytes, and the tokens after them start
// afresh. An ESC that a pattern may begin (lone_escs) stops a block.
[[gnu::always_inline]] inline unsigned euc_block(const std::uint8_t* p, Run& run, std::uint8_t*& dst) {
  // A block that would stop at its first byte, an ESC that a pattern may
  // begin, is left at once (the conversion takes that ESC and comes back).
  if (p[0] == kEsc && !begins_no_pattern(p[1])) return 0;
  const V v[2] = {load(p), load(p + 32)};
  if (put_ascii(v, run, dst)) return 64;
  const std::uint8_t after = p[64];
  const std::uint64_t high = bits(v[0], v[1]);
  const std::uint64_t lead = mask<is_euc_lead>(v);
  const std::uint64_t ss2 = mask<is_ss2>(v);
  const std::uint64_t ss3 = mask<is_ss3>(v);
  const std::uint64_t esc = mask<is_esc>(v);
  const std::uint64_t lf = mask<is_line_feed>(v);
  const std::uint64_t cell = mask<is_euc_cell>(v);
  const std::uint64_t cell_next = next_of(cell, is_cell(after & 0x7F));
  const std::uint64_t takes_two = (lead & (cell_next | next_of(high, after >= 0x80))) | ss2;
  // Each SS3 that begins a token takes the two bytes after it, or fewer
  // before a line feed, and the tokens after them are read afresh: the runs
  // of bytes that take two are cut at the bytes it takes. Whether an SS3
  // begins a token depends on the bytes before it alone, so the SS3 that do
  // are the set that reading the block with them gives again, and reading
  // it from a set that is right below some byte gives one that is right up
  // to the byte after it. The first guess, every SS3 but one after the
  // first byte of a run that takes two (always its lead), is nearly always
  // right. One whose bytes may lie past the block stops it.
  std::uint64_t shifts = ss3 & ~((takes_two & ~(takes_two << 1)) << 1);
  std::uint64_t skipped = 0;
  std::uint64_t firsts = 0;
  for (;;) {
    const std::uint64_t first_taken = (shifts << 1) & ~lf;
    skipped = first_taken | ((first_taken << 1) & ~lf);
    firsts = run_leads(takes_two & ~skipped);
    const std::uint64_t read = ss3 & ~(firsts << 1) & ~skipped;
    if (read == shifts) break;
    shifts = read;
  }
  const std::uint64_t far_ss3 = shifts & (std::uint64_t{3} << 62);
  const std::uint64_t starts = ~(firsts << 1) & ~skipped;
  const std::uint64_t pairs = firsts & lead & cell_next;
  const std::uint64_t kana_shifts = firsts & ss2;
  // SS2 before a line feed ends the line; SS2 before an ESC writes that ESC.
  const std::uint64_t hard = (starts & (far_ss3 | (esc & ~lone_escs(v, esc, after)))) |
                             (kana_shifts & (next_of(lf, after == kLineFeed) | next_of(esc, after == kEsc)));
  const std::uint64_t kanji = pairs | (pairs << 1);
  const Plan plan = plan_runs(kanji, kana_shifts << 1, starts & ~lead & ~ss2 & ~ss3 & ~esc, length_of(hard, firsts), run);
  if (plan.kept == 0) return plan.length;  // nothing written, the run as it was (a block of ESC)
  // Kanji bytes lose their high bit; single bytes and katakana keep theirs.
  const V data[2] = {_mm256_andnot_si256(_mm256_and_si256(bytes_of(static_cast<std::uint32_t>(kanji)), splat(0x80)), v[0]),
                     _mm256_andnot_si256(_mm256_and_si256(bytes_of(static_cast<std::uint32_t>(kanji >> 32)), splat(0x80)), v[1])};
  dst = write_planned(data, kanji & plan.kept, plan, dst);
  run = plan.run;
  return plan.length;
}

// Shift_JIS pairs to JIS at any position: each byte is mapped both as a
// lead (with the byte after it, `next`) and as a trail, and `leads` and
// `trails` choose. The arithmetic is base/sjis.h's, folded for bytes: a
// trail's cell is t - 1F, one less from 80 on, and 5E less again from 9F
// on (the even row); a lead's row is 2 * lead + 1F (as bytes, modulo 256)
// for leads up to 9F, and one more when its trail is in the even row.
// Leads from E0 on, and none below, have bit 40: added once more, it moves
// them past the 40 bytes A0..DF that lead no pair.
[[gnu::always_inline]] inline V even_row(V t) { return _mm256_cmpeq_epi8(_mm256_max_epu8(t, loaded(0x9F)), t); }

[[gnu::always_inline]] inline V sjis_to_jis(V v, V next, V leads, V trails) {
  const V from_80 = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
  const V cell = _mm256_sub_epi8(_mm256_add_epi8(v, from_80), _mm256_blendv_epi8(loaded(0x1F), loaded(0x7D), even_row(v)));
  const V w = _mm256_add_epi8(v, _mm256_and_si256(v, loaded(0x40)));  // leads from E0 on have bit 40
  const V row = _mm256_sub_epi8(_mm256_add_epi8(_mm256_add_epi8(w, w), loaded(0x1F)), even_row(next));
  return _mm256_blendv_epi8(_mm256_blendv_epi8(v, cell, trails), row, leads);
}

// A block's byte masks moved up by `n` bytes (1 or 2): byte i takes byte
// i - n, the first bytes 0.
template <int n>
[[gnu::always_inline]] inline void shift_up(const V (&m)[2], V (&out)[2]) {
  out[0] = _mm256_alignr_epi8(m[0], _mm256_permute2x128_si256(m[0], m[0], 0x08), 16 - n);  // [0, low lane]
  out[1] = _mm256_alignr_epi8(m[1], _mm256_permute2x128_si256(m[1], m[0], 0x03), 16 - n);  // [m[0]'s high, low]
}

// Shift_JIS pairs mapped where `leads` marks their leads (their trails are
// the bytes after), other bytes as they are;
// `kanji` takes a byte of FF for each byte of a pair.
[[gnu::always_inline]] inline void sjis_pairs(const std::uint8_t* p, const V (&v)[2], std::uint64_t leads,
                                              V (&data)[2], V (&kanji)[2]) {
  const V lead_bytes[2] = {bytes_of(static_cast<std::uint32_t>(leads)), bytes_of(static_cast<std::uint32_t>(leads >> 32))};
  V trail_bytes[2];
  shift_up<1>(lead_bytes, trail_bytes);
  for (unsigned half = 0; half < 2; ++half) {
    data[half] = sjis_to_jis(v[half], load(p + 1 + 32 * half), lead_bytes[half], trail_bytes[half]);
    kanji[half] = _mm256_or_si256(lead_bytes[half], trail_bytes[half]);
  }
}
[[gnu::always_inline]] inline void sjis_data(const std::uint8_t* p, const V (&v)[2], std::uint64_t leads,
                                             V (&data)[2]) {
  V kanji[2];
  sjis_pairs(p, v, leads, data, kanji);
}

// An ESC before the lead of a pair is dropped in the block too where the
// byte the block keeps before it is no kanji byte (or there is none and the
// run before the block is not kanji): JIS form then puts the pair's
// designation straight after the ESC, and the scan keeps only the last ESC
// of a run, so the ESC writes nothing. After a kanji byte JIS form puts the
// designation of single bytes before the ESC, whose command the block would
// not write: such an ESC, and one whose pair the block's end cuts, still
// stops the block. Whether the byte kept before is a kanji byte is read as
// plan_runs reads it, over the whole block: the bytes before the first ESC
// that stops it are the same either way.
[[gnu::always_inline]] inline std::uint64_t escs_before_kanji(std::uint64_t esc, std::uint64_t pairs, std::uint64_t kanji,
                                                              std::uint64_t singles, Run run) {
  const std::uint64_t dropped = ~(kanji | singles);
  const std::uint64_t after_kanji = carry_through((kanji << 1) | std::uint64_t{run == Run::Kanji}, dropped);
  return esc & next_of(pairs, false) & ~after_kanji;
}

// Shift_JIS, one block; as euc_block. A lead byte (81..9F, E0..EF) takes
// the byte after it when that is a trail (40..FC: a kanji) or 80 or above
// (dropped with the lead); a lead before any other byte is dropped alone.
// Every other byte is single, half-width katakana included. Only an ESC of
// the text that a pattern may begin stops a block.
[[gnu::always_inline]] inline unsigned sjis_block(const std::uint8_t* p, Run& run, std::uint8_t*& dst) {
  const V v[2] = {load(p), load(p + 32)};
  if (put_ascii(v, run, dst)) return 64;
  const std::uint8_t after = p[64];
  const std::uint64_t high = bits(v[0], v[1]);
  const std::uint64_t lead = mask<is_sjis_lead>(v);
  const std::uint64_t trail = ~mask<is_sjis_non_trail>(v);
  const std::uint64_t esc = mask<is_esc>(v);
  const std::uint64_t trail_next = next_of(trail, after >= 0x40 && after <= 0xFC);
  const std::uint64_t takes_two = lead & (trail_next | next_of(high, after >= 0x80));
  const std::uint64_t firsts = run_leads(takes_two);
  const std::uint64_t starts = ~(firsts << 1);
  const std::uint64_t pairs = firsts & trail_next;
  const std::uint64_t kanji = pairs | (pairs << 1);
  const std::uint64_t singles = starts & ~lead & ~esc;
  // Most blocks that are not clean hold no ESC: the test of the bytes
  // after each is made only for those that do.
  const std::uint64_t hard = esc == 0 ? 0 : starts & esc & ~lone_sjis_escs(v, esc, lead, after) &
                                                ~escs_before_kanji(esc, pairs, kanji, singles, run);
  const Plan plan = plan_runs(kanji, 0, singles, length_of(hard, firsts), run);
  if (plan.kept == 0) return plan.length;  // nothing written, the run as it was (a block of ESC)
  V data[2];
  V kanji_lanes[2];
  sjis_pairs(p, v, pairs, data, kanji_lanes);
  dst = write_planned(data, kanji_lanes, plan, dst);
  run = plan.run;
  return plan.length;
}

// Clean blocks, the blocks of nearly all real text: single bytes below 80
// (ESC excepted) and whole pairs, read from the start of each run of bytes
// that can lead (as blocks.h reads them). `kept` is 0 for any other block,
// and 63 for one whose last byte leads a pair.
struct Clean {
  std::uint64_t pairs;
  std::uint64_t leads;  // the first byte of each pair
  unsigned kept;
};

[[gnu::always_inline]] inline Clean clean_block(std::uint64_t singles_or_pairs, std::uint64_t can_lead,
                                                std::uint64_t trails_fit) {
  if (~singles_or_pairs != 0) return {0, 0, 0};
  const std::uint64_t leads = run_leads(can_lead);
  if ((leads << 1) & ~trails_fit) return {0, 0, 0};
  const unsigned kept = 64 - static_cast<unsigned>(leads >> 63);
  const std::uint64_t pairs = (leads | (leads << 1)) & (kept == 64 ? ~std::uint64_t{0} : ~std::uint64_t{0} >> 1);
  return {pairs, leads, kept};
}

// EUC-JP: every byte below 80 but ESC, or A1..FE; the runs of A1..FE are
// of even length, but for one that the block's end cuts.
// The bytes that no clean block holds, ESC, 80..A0 (below A1 as signed
// bytes) and FF, are looked for in both halves at once.
[[gnu::always_inline]] inline V is_euc_stray(V x) {
  return _mm256_or_si256(_mm256_or_si256(equal(x, kEsc), equal(x, 0xFF)), _mm256_cmpgt_epi8(splat(0xA1), x));
}
[[gnu::always_inline]] inline Clean clean_euc(const V (&v)[2]) {
  const V stray = _mm256_or_si256(is_euc_stray(v[0]), is_euc_stray(v[1]));
  if (!_mm256_testz_si256(stray, stray)) return {0, 0, 0};
  const std::uint64_t high = bits(v[0], v[1]);
  return clean_block(~std::uint64_t{0}, high, high);
}

// Shift_JIS: each lead (81..9F, E0..EF, alternating in their runs) before
// a trail 40..FC; no ESC.
[[gnu::always_inline]] inline Clean clean_sjis(const V (&v)[2]) {
  const V esc = _mm256_or_si256(_mm256_cmpeq_epi8(v[0], loaded(kEsc)), _mm256_cmpeq_epi8(v[1], loaded(kEsc)));
  if (!_mm256_testz_si256(esc, esc)) return {0, 0, 0};
  return clean_block(~std::uint64_t{0}, mask<is_sjis_lead>(v), ~mask<is_sjis_non_trail>(v));
}

// A clean block as it is written, but for the commands: EUC-JP bytes with
// the high bit cleared (the single bytes have none), Shift_JIS bytes by
// sjis_data.
[[gnu::always_inline]] inline void euc_data(const std::uint8_t*, const V (&v)[2], std::uint64_t, V (&data)[2]) {
  data[0] = _mm256_and_si256(v[0], splat(0x7F));
  data[1] = _mm256_and_si256(v[1], splat(0x7F));
}

// Writes the 64 bytes `data` of a block with nothing dropped, a command
// before each byte that begins a run: `runs` holds, at bit 1 + i, whether
// byte i is a kanji byte, and at bit 0 whether the byte before the block
// was; `changes` holds a bit for each byte that begins a run. Each group
// of eight bytes is one shuffle by its row of kRuns, stored where the
// bytes before it end: eight a group and two a change. Those places follow
// from `changes` alone, so that no store waits for the one before it.
[[gnu::always_inline]] inline std::uint8_t* write_runs(const V (&data)[2], std::uint64_t runs_low, bool last_kanji,
                                                       std::uint64_t changes, std::uint8_t* dst) {
  const V commands = _mm256_set1_epi64x(static_cast<long long>(
      std::uint64_t{kFs} | std::uint64_t{kKanjiOn[1]} << 8 | std::uint64_t{kKanjiOff[1]} << 16));
  static_assert(kRunsFs == 8 && kRunsKanji == 9 && kRunsSingle == 10, "the commands' place in the source");
  static_assert(kKanjiOn[0] == kFs && kKanjiOff[0] == kFs);
  for (unsigned half = 0; half < 2; ++half) {
    const V low = _mm256_unpacklo_epi64(data[half], commands);   // groups 0 and 2 of the half
    const V high = _mm256_unpackhi_epi64(data[half], commands);  // groups 1 and 3
    const V groups[4] = {_mm256_permute2x128_si256(low, low, 0x00), _mm256_permute2x128_si256(high, high, 0x00),
                         _mm256_permute2x128_si256(low, low, 0x11), _mm256_permute2x128_si256(high, high, 0x11)};
    for (unsigned q = 0; q < 4; ++q) {
      const unsigned at = 32 * half + 8 * q;
      // Nine bits: the byte before the group and its eight; the last
      // group's ninth is the block's last byte.
      const unsigned row = at < 56 ? static_cast<unsigned>(runs_low >> at) & 0x1FF
                                   : static_cast<unsigned>(runs_low >> at) | unsigned{last_kanji} << 8;
      const std::uint8_t* slots = kRuns.slots[row].data();
      const unsigned changes_before =
          at == 0 ? 0u : static_cast<unsigned>(std::popcount(changes & ~(~std::uint64_t{0} << at)));
      store(dst + at + 2 * changes_before,
            _mm256_shuffle_epi8(groups[q], _mm256_load_si256(reinterpret_cast<const V*>(slots))));
    }
  }
  return dst + 64 + 2 * static_cast<unsigned>(std::popcount(changes));
}

// Writes a clean block: the bytes as `Data` makes them, and a command
// before each that begins a run (FS & before a kanji run, FS . before
// single bytes). The last byte of a block that keeps 63 is written as part
// of the run before it, and taken back.
template <void (*Data)(const std::uint8_t*, const V (&)[2], std::uint64_t, V (&)[2])>
[[gnu::always_inline]] inline std::uint8_t* write_clean(const std::uint8_t* p, const V (&v)[2], const Clean& c,
                                                        Run& run, std::uint8_t* dst) {
  const bool first_kanji = c.pairs & 1;
  // Before the block: a kanji run, or a katakana run that a single byte
  // leaves as it leaves a kanji run.
  const bool before = run == Run::Kanji || (run == Run::Kana && !first_kanji);
  const bool last_kanji = (c.pairs >> (c.kept - 1)) & 1;
  run = last_kanji ? Run::Kanji : Run::Single;
  V data[2];
  Data(p, v, c.leads, data);
  const std::uint64_t runs_low = (c.pairs << 1) | std::uint64_t{before};  // bits 0..63 of the runs
  const std::uint64_t changes = runs_low ^ (c.pairs | (std::uint64_t{last_kanji} << 63));
  if (changes == 0) {  // no run begins (all single bytes, or all kanji)
    store(dst, data[0]);
    store(dst + 32, data[1]);
    return dst + c.kept;
  }
  return write_runs(data, runs_low, last_kanji, changes, dst) - (64 - c.kept);
}

// The blocks of one encoding. `kSinglesFirst`: blocks of bytes below 80
// are stored as they are before any other test (Shift_JIS, whose clean
// blocks cost the mapping of pairs even where there are none).
template <Clean (*Classify)(const V (&)[2]), void (*Data)(const std::uint8_t*, const V (&)[2], std::uint64_t, V (&)[2]),
          unsigned (*Wide)(const std::uint8_t*, Run&, std::uint8_t*&), bool kSinglesFirst = false>
void convert_wide(const std::uint8_t*& p_ref, const std::uint8_t* end, std::uint8_t*& dst_ref, Run& run_ref) {
  // Local copies: a store through dst could otherwise be the caller's
  // pointers, which the compiler would reload and store for every block.
  const std::uint8_t* p = p_ref;
  std::uint8_t* dst = dst_ref;
  Run run = run_ref;
  while (static_cast<std::size_t>(end - p) >= kLookahead) {
    const V v[2] = {load(p), load(p + 32)};
    if (kSinglesFirst && put_ascii(v, run, dst)) {
      p += 64;
      continue;
    }
    const Clean c = Classify(v);
    if (c.kept != 0) {
      dst = write_clean<Data>(p, v, c, run, dst);
      p += c.kept;
      continue;
    }
    const unsigned taken = Wide(p, run, dst);
    if (taken == 0) break;
    p += taken;
  }
  p_ref = p;
  dst_ref = dst;
  run_ref = run;
}

// `n` bytes as they are, in 32-byte stores.
[[gnu::always_inline]] inline std::uint8_t* copy_text(const std::uint8_t* src, unsigned n, std::uint8_t* dst) {
  for (unsigned i = 0; i < n; i += 32) store(dst + i, load(src + i));
  return dst + n;
}

// Writes the bytes of `data` whose bits are set in `kept`, in order: each
// group of eight by one 16-byte shuffle of its kCompress row, which packs
// the group's kept bytes at its own place in the lane (0 or 8), stored as
// eight bytes. The stores may reach eight bytes past what is written.
[[gnu::always_inline]] inline std::uint8_t* write_kept(const V (&data)[2], std::uint64_t kept, std::uint8_t* dst) {
  for (unsigned half = 0; half < 2; ++half) {
    const __m128i lanes[2] = {_mm256_castsi256_si128(data[half]), _mm256_extracti128_si256(data[half], 1)};
    for (unsigned lane = 0; lane < 2; ++lane) {
      for (unsigned group = 0; group < 2; ++group) {
        const unsigned k = static_cast<unsigned>(kept >> (32 * half + 16 * lane + 8 * group)) & 0xFF;
        const __m128i packed = _mm_shuffle_epi8(
            lanes[lane], _mm_load_si128(reinterpret_cast<const __m128i*>(kCompress.slots[k].data())));
        if (group == 0)
          _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), packed);
        else
          _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_unpackhi_epi64(packed, packed));
        dst += static_cast<unsigned>(std::popcount(k));
      }
    }
  }
  return dst;
}

// JIS text: a block in which every ESC begins one of the designations that
// real text is made of (ESC $ B, ESC $ @, ESC ( B, ESC ( J), each of which
// the escape scan decides from its own three bytes (the rules before it in
// the scan's order fail at its first or second byte). Each becomes its
// command, FS & for the kanji sets and FS . for the others: its ESC is
// dropped and its two bytes replaced, and the block is written by
// write_kept. The block stops before any other ESC (the scan takes it, and
// ESC ( I, after which katakana are raised), and before a designation that
// its end cuts.
[[gnu::always_inline]] inline unsigned jis_block(const std::uint8_t* p, std::uint8_t*& dst) {
  const V v[2] = {load(p), load(p + 32)};
  const std::uint64_t esc = mask<is_esc>(v);
  if (esc == 0) {  // text alone
    store(dst, v[0]);
    store(dst + 32, v[1]);
    dst += 64;
    return 64;
  }
  // Byte masks at each designation's ESC: all of them, and the kanji sets.
  V designates[2];
  V kanji[2];
  for (unsigned half = 0; half < 2; ++half) {
    const V first = load(p + 1 + 32 * half);
    const V second = load(p + 2 + 32 * half);
    const V at_esc = equal(v[half], kEsc);
    const V b = equal(second, 'B');
    kanji[half] = _mm256_and_si256(_mm256_and_si256(at_esc, equal(first, '$')), _mm256_or_si256(b, equal(second, '@')));
    const V roman = _mm256_and_si256(_mm256_and_si256(at_esc, equal(first, '(')), _mm256_or_si256(b, equal(second, 'J')));
    designates[half] = _mm256_or_si256(kanji[half], roman);
  }
  const std::uint64_t designations = bits(designates[0], designates[1]);
  const std::uint64_t stops = (esc & ~designations) | (designations & (std::uint64_t{3} << 62));
  const unsigned length = stops != 0 ? static_cast<unsigned>(std::countr_zero(stops)) : 64u;
  const std::uint64_t within = length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
  if ((designations & within) == 0) {  // text alone, up to an ESC the scan takes
    dst = copy_text(p, length, dst);
    return length;
  }
  // The byte after each designation's ESC becomes FS, the next & or .
  // ('&' and '.' differ in bit 08 alone). Designations past the block's
  // length change only bytes that are not written.
  static_assert(kKanjiOn[0] == kFs && kKanjiOff[0] == kFs && (kKanjiOn[1] ^ kKanjiOff[1]) == 0x08);
  V second_bytes[2];
  V third_bytes[2];
  V kanji_thirds[2];
  shift_up<1>(designates, second_bytes);
  shift_up<2>(designates, third_bytes);
  shift_up<2>(kanji, kanji_thirds);
  V data[2];
  for (unsigned half = 0; half < 2; ++half) {
    const V command = _mm256_xor_si256(splat(kKanjiOff[1]), _mm256_and_si256(kanji_thirds[half], splat(0x08)));
    data[half] = _mm256_blendv_epi8(_mm256_blendv_epi8(v[half], splat(kFs), second_bytes[half]), command,
                                    third_bytes[half]);
  }
  dst = write_kept(data, within & ~designations, dst);
  return length;
}

}  // namespace

void euc_wide_blocks(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t*& dst, Run& run) {
  convert_wide<clean_euc, euc_data, euc_block>(p, end, dst, run);
}

void sjis_wide_blocks(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t*& dst, Run& run) {
  convert_wide<clean_sjis, sjis_data, sjis_block, true>(p, end, dst, run);
}

void jis_wide_blocks(const std::uint8_t*& p_ref, const std::uint8_t* end, std::uint8_t*& dst_ref) {
  const std::uint8_t* p = p_ref;  // local copies, as in convert_wide
  std::uint8_t* dst = dst_ref;
  while (static_cast<std::size_t>(end - p) >= kLookahead) {
    const unsigned taken = jis_block(p, dst);
    if (taken == 0) break;
    p += taken;
  }
  p_ref = p;
  dst_ref = dst;
}

KANAPRINT_AVX2_END

}  // namespace kanaprint::blocks
