// SPDX-License-Identifier: Apache-2.0
// Finding plain text, against a reading a character at a time: every pair
// of bytes at every place in a block and across blocks, random texts, and
// UTF-8 against the decoder, with each instruction set the scans have.
#include "text/plain.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "printer/jis0208.h"
#include "tests/support/process.h"
#include "text/utf8.h"

namespace kanaprint::text {
namespace {

using kanaprint::tests::bytes_of;
using kanaprint::tests::hex;

// What a character-at-a-time reading finds: the length of the plain text
// and, for each of its bytes, what the blocks must say of it.
struct Reading {
  std::size_t bytes = 0;
  std::vector<bool> control, line_feed, printing, trail;
};

Reading read_plain_euc(const std::string& text) {
  Reading r;
  const auto at = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const auto mark = [&r](bool control, bool line_feed, bool printing, bool trail) {
    r.control.push_back(control);
    r.line_feed.push_back(line_feed);
    r.printing.push_back(printing);
    r.trail.push_back(trail);
  };
  while (r.bytes < text.size()) {
    const std::uint8_t b = at(r.bytes);
    if (plain_seven_bit(b)) {
      mark(b < 0x20, b == 0x0A, b > 0x20, false);
      r.bytes += 1;
      continue;
    }
    if (r.bytes + 1 >= text.size()) break;
    const std::uint8_t t = at(r.bytes + 1);
    if (b < 0xA1 || b > 0xFE || t < 0xA1 || t > 0xFE || !printer::is_jis0208(b & 0x7F, t & 0x7F)) break;
    mark(false, false, true, false);
    mark(false, false, true, true);
    r.bytes += 2;
  }
  return r;
}

// The blocks of a scan read back byte by byte; a failure names the first
// byte where they differ from the reading.
void expect_blocks(const std::string& text, const Reading& want, const std::vector<PlainBlock>& blocks,
                   std::size_t count, std::size_t bytes, bool check_trail_after = true) {
  ASSERT_EQ(bytes, want.bytes) << hex(text);
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const PlainBlock& b = blocks[k];
    ASSERT_LE(b.size, 64u);
    if (k + 1 < count) {
      ASSERT_GE(b.size, 63u) << "block " << k;
    }
    EXPECT_EQ(b.lines, static_cast<std::uint32_t>(std::popcount(b.line_feeds)));
    EXPECT_EQ(b.line_starts, static_cast<std::uint32_t>(std::popcount(b.starts)));
    // A printed line begins at the first character after a line feed of the block.
    std::uint64_t starts = 0;
    for (std::uint32_t i = 0; i < b.size; ++i) {
      if (!want.line_feed[at + i]) continue;
      std::uint32_t j = i + 1;
      while (j < b.size && !want.printing[at + j] && !want.line_feed[at + j]) ++j;
      if (j < b.size && want.printing[at + j]) starts |= std::uint64_t{1} << j;
    }
    ASSERT_EQ(b.starts, starts) << "block " << k << " of " << hex(text);
    for (std::uint32_t i = 0; i < 64; ++i) {
      const bool in = i < b.size;
      const auto bit = [i](std::uint64_t m) { return (m >> i & 1) != 0; };
      if (!in) {
        const bool any = bit(b.controls) || bit(b.line_feeds) || bit(b.printing) || bit(b.trails);
        ASSERT_FALSE(any) << "block " << k;
        continue;
      }
      const std::size_t j = at + i;
      ASSERT_EQ(bit(b.controls), want.control[j]) << "byte " << j << " of " << hex(text);
      ASSERT_EQ(bit(b.line_feeds), want.line_feed[j]) << "byte " << j << " of " << hex(text);
      ASSERT_EQ(bit(b.printing), want.printing[j]) << "byte " << j << " of " << hex(text);
      ASSERT_EQ(bit(b.trails), want.trail[j]) << "byte " << j << " of " << hex(text);
    }
    at += b.size;
    // Every block ends between characters.
    if (check_trail_after && at < want.bytes) {
      ASSERT_FALSE(want.trail[at]) << "block " << k << " cuts a pair";
    }
  }
  ASSERT_EQ(at, want.bytes);
}

void expect_scan(const std::string& text, Lanes lanes) {
  std::vector<PlainBlock> blocks(plain_blocks_bound(text.size()));
  const PlainScan scan = scan_plain_euc(bytes_of(text), blocks.data(), lanes);
  const Reading want = read_plain_euc(text);
  expect_blocks(text, want, blocks, scan.blocks, scan.bytes);
  // Text that is plain throughout gives the same blocks without the check.
  const std::string plain = text.substr(0, want.bytes);
  std::vector<PlainBlock> unchecked(plain_blocks_bound(plain.size()));
  const std::size_t count = plain_blocks(bytes_of(plain), unchecked.data(), lanes);
  expect_blocks(plain, want, unchecked, count, want.bytes);
}

class PlainEuc : public ::testing::TestWithParam<Lanes> {};

// Every lead byte with every trail byte, with the pair at every place that
// matters in a block: its first bytes, across the middle, at the end of the
// first 64 and across it, after kanji runs of either parity.
TEST_P(PlainEuc, EveryPairAnywhereInABlock) {
  const std::string kanji = "\xB0\xA1";
  for (const std::size_t before : {0u, 1u, 62u, 63u, 64u, 127u}) {
    // `before` bytes of kanji (and one ASCII byte when odd), ending between characters.
    const std::string head = (before % 2 != 0 ? std::string("a") : std::string()) +
                             [&] { std::string s; for (std::size_t i = 0; i < before / 2; ++i) s += kanji; return s; }();
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      for (int trail = 0; trail <= 0xFF; ++trail) {
        const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
        expect_scan(head + pair + kanji + "\nab" + kanji, GetParam());
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_P(PlainEuc, CutPairAtTheEnd) {
  for (std::size_t n = 0; n < 200; ++n) {
    std::string text(n, 'a');
    expect_scan(text + "\xB0", GetParam());
    expect_scan(text + "\xB0\xA1\xB0", GetParam());
    if (HasFatalFailure()) return;
  }
}

// Random texts of plain pieces, with a byte that is not plain now and then.
TEST_P(PlainEuc, RandomTexts) {
  const char* const kPieces[] = {"a", " ", "  ", "\n", "\r\n", "\t", "\xB0\xA1", "\xA4\xA2", "\xA5\xF6", "\xA1\xA1",
                                 "\xA3\xB1", "\xCF\xD3", "\xF4\xA6", "xyz", "\xC6\xFC\xCB\xDC"};
  const char* const kBad[] = {"\x07", "\x0C", "\x1B", "\x7F", "\x8E\xB1", "\xA2\xAF", "\xA9\xA1", "\xCF\xD4",
                              "\xF4\xA7", "\xFF", "\xA4\xF4", "\xA5\xF7", "\xB0", "\xB0\x41"};
  std::mt19937 random(12);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int pieces = static_cast<int>(random() % 400);
    for (int i = 0; i < pieces; ++i) {
      text += random() % 200 == 0 ? kBad[random() % std::size(kBad)] : kPieces[random() % std::size(kPieces)];
    }
    expect_scan(text, GetParam());
    if (HasFatalFailure()) return;
  }
}

std::string lanes_name(const ::testing::TestParamInfo<Lanes>& p) { return p.param == Lanes::kSse2 ? "Sse2" : "Widest"; }

INSTANTIATE_TEST_SUITE_P(Lanes, PlainEuc, ::testing::Values(Lanes::kWidest, Lanes::kSse2), lanes_name);

// UTF-8: the characters before the first that is not plain, as the
// decoder's step reads them and the table codes them; the blocks cover the
// EUC-JP in order, each one what the block scan makes of its bytes alone.
void expect_read_as_the_decoder_reads(const std::string& text, Lanes lanes) {
  std::string want;
  std::size_t read = 0;
  while (read < text.size()) {
    const auto rest = bytes_of(text).subspan(read);
    const Utf8Step step = utf8_step(rest);
    if (!step.valid) break;
    const char32_t c = utf8_value(rest.first(step.length));
    if (c < 0x80) {
      if (!plain_seven_bit(static_cast<std::uint8_t>(c))) break;
      want += static_cast<char>(c);
    } else {
      const printer::JisCode code = printer::jis0208_code(c);
      if (code == 0) break;
      want += static_cast<char>(printer::jis_row(code) | 0x80);
      want += static_cast<char>(printer::jis_cell(code) | 0x80);
    }
    read += step.length;
  }
  std::string euc(text.size(), '\0');
  std::vector<PlainBlock> blocks(plain_utf8_blocks_bound(text.size()));
  const PlainRun run = plain_utf8_to_euc(bytes_of(text), reinterpret_cast<std::uint8_t*>(euc.data()), blocks.data(), lanes);
  ASSERT_EQ(run.read, read) << hex(text);
  ASSERT_EQ(hex(euc.substr(0, run.written)), hex(want)) << hex(text);
  std::size_t at = 0;
  for (std::size_t k = 0; k < run.blocks; ++k) {
    const PlainBlock& b = blocks[k];
    ASSERT_TRUE(b.size > 0 && b.size <= 64 && at + b.size <= run.written) << "block " << k << " of " << hex(text);
    PlainBlock alone[2];
    ASSERT_EQ(plain_blocks(bytes_of(want.substr(at, b.size)), alone, lanes), 1u) << "block " << k;
    const auto fields = [](const PlainBlock& x) {
      return std::vector<std::uint64_t>{x.size,       x.lines,    x.line_starts, x.controls,
                                        x.line_feeds, x.printing, x.trails,      x.starts};
    };
    ASSERT_EQ(fields(b), fields(alone[0])) << "block " << k << " of " << hex(text);
    at += b.size;
  }
  ASSERT_EQ(at, run.written) << hex(text);
}

// What ends plain UTF-8: characters the printer lacks, controls, and
// sequences that are no character (cut, overlong, surrogates, stray
// continuation bytes, a lead followed by a lead).
const char* const kUtf8Stops[] = {"①", "é", "\x07", "\x7F", "\xC2\xA5", "\xEF\xBD\xB1", "🍣", "\xE0\x80\xAF",
                                  "\xE0\x8E\x91", "\xED\xA0\x80", "\xC0\xAF", "\x80", "\xE6\x97", "\xE6",
                                  "\xF0\x9F", "\xE3\x82\x99", "\xEF\xBD\x9E", "\xC2\x85", "\xE6\x97\xE6\x97\xA5",
                                  "\xE6\xE6\x97\xA5", "\xE6\x97" "a", "\x0C", "\xC3" "a", "\xC3\xC3\x97",
                                  "\xC1\x81", "\xDF\xBF", "\xCE"};

class PlainUtf8 : public ::testing::TestWithParam<Lanes> {};

TEST_P(PlainUtf8, AsTheDecoderReadsIt) {
  // Every other text has only ASCII and three-byte characters around its
  // stop, as Japanese text mostly has: the blocks that mix them.
  constexpr std::size_t kAsciiAndThreeBytes = 13;
  const char* const kPieces[] = {"a", " ", "\n", "\t", "\r", "日本", "ひらがな", "カタカナ", "、", "─",
                                 "\xE3\x80\x80", "abcdefghijklmnopqrstuvwxyz", "漢字漢字漢字", "×", "§", "α", "Ж"};
  std::mt19937 random(3);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    const std::size_t kinds = round % 2 == 0 ? kAsciiAndThreeBytes : std::size(kPieces);
    const int pieces = static_cast<int>(random() % 120);
    for (int i = 0; i < pieces; ++i) text += kPieces[random() % kinds];
    if (random() % 4 != 0) text += kUtf8Stops[random() % std::size(kUtf8Stops)];
    // What follows a stop is read past by the blocks, never taken.
    const int after = static_cast<int>(random() % 2 == 0 ? random() % 3 : random() % 80);
    for (int i = 0; i < after; ++i) text += kPieces[random() % kinds];
    expect_read_as_the_decoder_reads(text, GetParam());
    if (HasFatalFailure()) return;
  }
}

// Each of `characters` at each place of a block of each filler, after a
// kanji, with 200 bytes of `tail` repeated after it: the blocks judge a
// character by bytes that reach into the next block.
void expect_each_at_every_place(std::span<const char* const> characters, std::span<const char* const> fillers,
                                const std::string& tail, Lanes lanes) {
  std::string after;
  while (after.size() < 200) after += tail;
  for (const char* character : characters) {
    for (int place = 0; place < 72; ++place) {
      for (const char* filler : fillers) {
        std::string text = "日";
        while (static_cast<int>(text.size()) < place) text += filler;
        expect_read_as_the_decoder_reads(text + character + after, lanes);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Each stop at each place of a block that mixes ASCII and kanji, or holds
// characters of two bytes, with more of them after it.
TEST_P(PlainUtf8, StopsAtEveryPlaceOfABlock) {
  const char* const fillers[] = {"a", "本", "×"};
  expect_each_at_every_place(kUtf8Stops, fillers, "日本a語\n", GetParam());
}

// Characters of two bytes, those JIS X 0208 has and some it lacks, at
// each place of a block of ASCII, kanji or more of them, with more after:
// a block that holds one is taken again with them.
TEST_P(PlainUtf8, TwoBytesAtEveryPlace) {
  const char* const two[] = {"×", "§", "°", "α", "Ω", "Ж", "ё", "é", "\xC2\xA0", "\xDE\xB0"};
  const char* const fillers[] = {"a", "本", "÷"};
  expect_each_at_every_place(two, fillers, "α日a×\n", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Lanes, PlainUtf8, ::testing::Values(Lanes::kWidest, Lanes::kSse2), lanes_name);

}  // namespace
}  // namespace kanaprint::text
