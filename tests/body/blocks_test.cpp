// SPDX-License-Identifier: Apache-2.0
// The vector pieces of the block conversion against the one arithmetic and
// against bit-by-bit readings.
#include "body/blocks.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/sjis.h"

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

}  // namespace
}  // namespace kanaprint
