// SPDX-License-Identifier: Apache-2.0
// Shift_JIS as arithmetic on JIS X 0208: the one derivation of a JIS pair
// from a Shift_JIS lead and trail byte, for every part that reads Shift_JIS.
#pragma once

#include <cstdint>

namespace kanaprint::sjis {

// Shift_JIS folds two JIS rows into each lead byte. Lead bytes 81..9F hold
// rows 21..5E and E0..EF rows 5F..7E, two rows a lead:
//   r = 2 * (lead - 71) + 1 for leads up to 9F, 2 * (lead - B1) + 1 above,
// the odd row of the pair. The trail bytes run 40..FC and skip 7F, so a
// trail above 7F first becomes t - 1; the trail range 40..9D (after that
// step) holds the odd row's cells 21..7E (t - 1F), and 9E..FC the even
// row's (t - 7D, and r + 1).
// The arithmetic is applied to every trail byte as it stands: a trail
// outside 40..FC gives a cell outside 21..7E, which callers refuse where
// they need a real character (7F itself gives cell 60, by the rule above).

// Lead bytes of two-byte characters in the standard set (rows 21..7E).
constexpr bool is_lead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }

// The odd JIS row of lead byte `lead` (a lead byte of is_lead).
constexpr std::uint8_t row_of(std::uint8_t lead) {
  return static_cast<std::uint8_t>((lead <= 0x9F ? lead - 0x71 : lead - 0xB1) * 2 + 1);
}

struct Trail {
  std::uint8_t cell;      // the second JIS byte
  std::uint8_t next_row;  // 1 where the trail is in the even row
};

constexpr Trail trail_of(std::uint8_t t) {
  if (t > 0x7F) --t;
  if (t >= 0x9E) return {static_cast<std::uint8_t>(t - 0x7D), 1};
  return {static_cast<std::uint8_t>(t - 0x1F), 0};
}

struct Pair {
  std::uint8_t row;
  std::uint8_t cell;
};

// The JIS pair of `lead` and `trail`, as the arithmetic gives it.
constexpr Pair to_jis(std::uint8_t lead, std::uint8_t trail) {
  const Trail t = trail_of(trail);
  return {static_cast<std::uint8_t>(row_of(lead) + t.next_row), t.cell};
}

static_assert(to_jis(0x88, 0x9F).row == 0x30 && to_jis(0x88, 0x9F).cell == 0x21);  // 亜
static_assert(to_jis(0x83, 0x41).row == 0x25 && to_jis(0x83, 0x41).cell == 0x22);  // ア
static_assert(to_jis(0xEF, 0xFC).row == 0x7E && to_jis(0xEF, 0xFC).cell == 0x7E);  // last code
static_assert(to_jis(0x88, 0x7F).cell == 0x60);

}  // namespace kanaprint::sjis
