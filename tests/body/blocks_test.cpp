// SPDX-License-Identifier: Apache-2.0
// The vector pieces of the block conversion against the one arithmetic and
// against bit-by-bit readings, and the vector paths of the conversion
// against the byte-by-byte one.
#include "body/blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "body/escape_scan.h"
#include "body/to_jis.h"
#include "tests/support/job_bytes.h"

namespace kanaprint {
namespace {

// Every lead byte with every trail byte that makes a pair: eight pairs a
// vector, as the block conversion maps them.
TEST(Blocks, ShiftJisPairsMapAsTheArithmetic) {
  for (int lead = 0x81; lead <= 0xEF; ++lead) {
    if (!sjis::is_lead(static_cast<std::uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; trail += 8) {
      std::uint8_t in[16], out[16];
      for (int i = 0; i < 8; ++i) {
        in[2 * i] = static_cast<std::uint8_t>(lead);
        in[2 * i + 1] = static_cast<std::uint8_t>(trail + i <= 0xFC ? trail + i : 0xFC);
      }
      blocks::store(out, blocks::sjis_pairs_to_jis(blocks::load(in)));
      for (int i = 0; i < 8; ++i) {
        const sjis::Pair want = sjis::to_jis(in[2 * i], in[2 * i + 1]);
        ASSERT_EQ(out[2 * i], want.row) << std::hex << lead << " " << int{in[2 * i + 1]};
        ASSERT_EQ(out[2 * i + 1], want.cell) << std::hex << lead << " " << int{in[2 * i + 1]};
      }
    }
  }
}

// The leads of runs read as pairs from their start, against a walk.
TEST(Blocks, RunLeadsAlternateFromEachRunsStart) {
  std::uint64_t c = 0x9E3779B97F4A7C15;
  for (int round = 0; round < 1000; ++round) {
    c = c * 6364136223846793005 + 1442695040888963407;
    std::uint64_t want = 0;
    bool lead = false;
    for (int i = 0; i < 64; ++i) {
      const bool set = (c >> i) & 1;
      lead = set && !lead;
      if (lead) want |= std::uint64_t{1} << i;
    }
    ASSERT_EQ(blocks::run_leads(c), want) << std::hex << c;
  }
}

using Bytes = std::vector<std::uint8_t>;
using Path = JisConverter::Path;

// Text of either encoding as long stretches of one kind of byte: ASCII with
// line feeds, well-formed pairs of EUC-JP or Shift_JIS, half-width
// katakana, bytes drawn from the whole range, where torn and odd pairs,
// single shifts and ESC are common, and the bytes that start tokens of two
// and three bytes, side by side and around ESC and line feeds (in EUC-JP,
// SS3 takes bytes that would lead a pair, and the tokens after it start
// afresh); now and then an escape sequence that
// the escape scan matches. Stretches are long enough to fill the 64-byte
// blocks and start anywhere in them.
Bytes mixed_text(std::mt19937& rng) {
  static const std::string kSequences[] = {"\x1B$B", "\x1B$@", "\x1B(J", "\x1B(B", "\x1B(I",
                                           "\x1B&@\x1B$B", "\x1B$(F", "\x1B\x1B$B", "\x1B$", "\x1B("};
  Bytes out;
  const std::size_t size = 200 + rng() % 3000;
  while (out.size() < size) {
    const std::size_t n = 1 + rng() % 90;
    const auto kind = static_cast<unsigned>(rng() % 8);
    if (kind == 6) {
      const std::string& sequence = kSequences[rng() % std::size(kSequences)];
      out.insert(out.end(), sequence.begin(), sequence.end());
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) {
      switch (kind) {
        case 0: out.push_back(rng() % 30 == 0 ? 0x0A : static_cast<std::uint8_t>(0x20 + rng() % 0x5F)); break;
        case 1: out.push_back(static_cast<std::uint8_t>(0xA1 + rng() % 0x5E)); break;  // EUC-JP pairs, or SJIS katakana
        case 2: {  // Shift_JIS pairs
          const auto lead = static_cast<unsigned>(rng() % 47);
          out.push_back(static_cast<std::uint8_t>(lead < 31 ? 0x81 + lead : 0xE0 + lead - 31));
          out.push_back(static_cast<std::uint8_t>(0x40 + rng() % 0xBD));
          break;
        }
        case 3: out.push_back(0x8E), out.push_back(static_cast<std::uint8_t>(0xA1 + rng() % 0x3F)); break;
        case 7: {
          static constexpr std::uint8_t kStarts[] = {0x8F, 0x8F, 0x8E, 0xB0, 0x90, 0x0A, 0x41, 0x1B};
          out.push_back(kStarts[rng() % std::size(kStarts)]);
          break;
        }
        default: out.push_back(static_cast<std::uint8_t>(rng())); break;
      }
    }
  }
  return out;
}

// The output of converting `in` in pieces of random size along `path`: to
// JIS form, or to printer form as the body converter makes it: straight as
// far as an ESC that the escape scan must see or a random number of bytes,
// and from there a byte at a time through JIS form and the scan until the
// scan has decided. (The
// paths may stop at different ESC: the wide blocks drop those that no
// pattern can begin with.)
std::string convert_along(Path path, int code, bool printer_form, const Bytes& in, unsigned seed) {
  std::mt19937 rng(seed);
  JisConverter converter(code, path);
  EscapeScan scan(false, false);
  std::string out;
  std::span<const std::uint8_t> rest(in);
  while (!rest.empty()) {
    std::span<const std::uint8_t> piece = rest.first(std::min<std::size_t>(rest.size(), 1 + rng() % 700));
    rest = rest.subspan(piece.size());
    while (!piece.empty()) {
      Bytes dst(JisConverter::bound(piece.size()));
      std::size_t n = 0;
      if (!printer_form) {
        n = converter.convert(piece, dst.data());
        piece = {};
      } else {
        // At most some bytes at a time, the blocks reading on past them.
        if (scan.idle()) n = converter.convert_to_esc(piece, dst.data(), 1 + rng() % 300);
        if (!piece.empty()) {
          std::uint8_t jis[JisConverter::bound(1)];
          const std::size_t size = converter.convert(piece.first(1), jis);
          dst.resize(n + EscapeScan::bound(size));
          n += scan.scan({jis, size}, dst.data() + n);
          piece = piece.subspan(1);
        }
      }
      out.append(reinterpret_cast<const char*>(dst.data()), n);
    }
  }
  converter.end_line();
  std::uint8_t held[2 * EscapeScan::kMaxHeld];
  out.append(reinterpret_cast<const char*>(held), scan.end_line(held));
  return out;
}

TEST(Blocks, VectorPathsGiveTheBytesOfTheByteByBytePath) {
  std::vector<Path> paths = {Path::Blocks};
  if (blocks::have_wide_blocks()) paths.push_back(Path::WideBlocks);
  std::mt19937 rng(20240229);
  for (int round = 0; round < 3000; ++round) {
    const Bytes in = mixed_text(rng);
    const int code = round % 2;
    const bool printer_form = round % 3 != 0;
    const unsigned seed = static_cast<unsigned>(rng());
    const std::string want = convert_along(Path::Bytes, code, printer_form, in, seed);
    for (const Path path : paths) {
      ASSERT_EQ(tests::hex(convert_along(path, code, printer_form, in, seed)), tests::hex(want))
          << "path " << static_cast<int>(path) << " code " << code << " printer form " << printer_form
          << " in " << tests::hex(std::string(in.begin(), in.end()));
    }
  }
}

// An ESC of Shift_JIS text before each byte value, that byte followed by
// a trail or by a byte that is none, inside a block and as a block's last
// byte or the one before (the bytes after it then read from past the
// block), after single bytes and after a kanji: the wide blocks drop the
// ESC that writes nothing and leave the others to the escape scan, and the
// bytes come out as the byte-by-byte path writes them.
TEST(Blocks, ShiftJisEscBeforeEachByteGivesTheBytesOfTheByteByBytePath) {
  if (!blocks::have_wide_blocks()) GTEST_SKIP() << "no wide blocks on this processor";
  for (int b = 0; b < 256; ++b) {
    for (const std::size_t at : {std::size_t{20}, std::size_t{62}, std::size_t{63}}) {
      for (const bool kanji_before : {false, true}) {
        static constexpr std::uint8_t kThirds[] = {0x9F, 0x30, 0xFD};  // a trail, a single byte, neither
        for (const std::uint8_t third : kThirds) {
          Bytes in(300, 'a');
          for (std::size_t i = at % 2; kanji_before && i < at; i += 2) in[i] = 0x88, in[i + 1] = 0x9F;  // 亜
          in[at] = kEsc;
          in[at + 1] = static_cast<std::uint8_t>(b);
          in[at + 2] = third;
          in.back() = '\n';
          for (const unsigned seed : {1u, 2u}) {
            ASSERT_EQ(tests::hex(convert_along(Path::WideBlocks, 1, true, in, seed)),
                      tests::hex(convert_along(Path::Bytes, 1, true, in, seed)))
                << "byte " << b << " then " << int{third} << ", ESC at " << at << " kanji before " << kanji_before;
          }
        }
      }
    }
  }
  // Whole blocks of ESC, which write nothing, then each byte.
  for (int b = 0; b < 256; ++b) {
    for (const bool kanji_before : {false, true}) {
      Bytes in(400, kEsc);
      if (kanji_before) in[0] = 0x88, in[1] = 0x9F;
      in[300] = static_cast<std::uint8_t>(b);
      in[301] = 0x9F;
      in.back() = '\n';
      ASSERT_EQ(tests::hex(convert_along(Path::WideBlocks, 1, true, in, 3)),
                tests::hex(convert_along(Path::Bytes, 1, true, in, 3)))
          << "byte " << b << " after ESC, kanji before " << kanji_before;
    }
  }
}

// JIS text: runs of text between designations of every kind, whole, cut
// short or standing alone, ESC on its own, line feeds, and katakana after
// ESC ( I; scanned in pieces of random size, in blocks and byte by byte.
Bytes jis_text(std::mt19937& rng) {
  static const char* const kSequences[] = {"\x1B$B", "\x1B$@", "\x1B(B", "\x1B(J", "\x1B(I", "\x1B$(Q",
                                           "\x1B&@\x1B$B", "\x1B&@", "\x1B$", "\x1B(", "\x1B", "\x1B\x1B$B"};
  Bytes out;
  const std::size_t size = 200 + rng() % 3000;
  while (out.size() < size) {
    const std::size_t n = rng() % 40;
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(rng() % 40 == 0 ? 0x0A : static_cast<std::uint8_t>(0x21 + rng() % 0x5E));
    const char* sequence = kSequences[rng() % 4 != 0 ? rng() % 4 : rng() % std::size(kSequences)];
    for (; *sequence != 0; ++sequence) out.push_back(static_cast<std::uint8_t>(*sequence));
  }
  return out;
}

std::string scan_along(bool wide, const Bytes& in, unsigned seed) {
  std::mt19937 rng(seed);
  EscapeScan scan(true, wide);
  std::string out;
  for (std::span<const std::uint8_t> rest(in); !rest.empty();) {
    const std::span<const std::uint8_t> piece = rest.first(std::min<std::size_t>(rest.size(), 1 + rng() % 700));
    rest = rest.subspan(piece.size());
    Bytes dst(EscapeScan::bound(piece.size()));
    out.append(reinterpret_cast<const char*>(dst.data()), scan.scan(piece, dst.data()));
  }
  std::uint8_t last[EscapeScan::bound(0)];
  out.append(reinterpret_cast<const char*>(last), scan.end_line(last));
  return out;
}

TEST(Blocks, WideEscapeScanGivesTheBytesOfTheByteByByteScan) {
  if (!blocks::have_wide_blocks()) GTEST_SKIP() << "no wide blocks on this processor";
  std::mt19937 rng(19990101);
  for (int round = 0; round < 3000; ++round) {
    const Bytes in = jis_text(rng);
    const unsigned seed = static_cast<unsigned>(rng());
    ASSERT_EQ(tests::hex(scan_along(true, in, seed)), tests::hex(scan_along(false, in, seed)))
        << "in " << tests::hex(std::string(in.begin(), in.end()));
  }
}

}  // namespace
}  // namespace kanaprint
