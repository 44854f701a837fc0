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

// Lead bytes of two-byte characters in the standard set (rows 21..7E), the
// rows the printer's kanji mode prints: the filter takes no other byte for a
// lead.
constexpr bool is_lead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }

// Lead bytes of two-byte codes in the Windows form of Shift_JIS, which texts
// from other systems are written in: is_lead's and F0..FC, on which the
// arithmetic goes on past row 7E. F0..F9 (rows 7F..92) are the user-defined
// area, whose codes are no character of any table, and FA..FC (rows 93..98)
// hold the IBM extension kanji. A decoder of such texts takes a pair with
// one of these leads as one character, found or invalid, where the filter
// passes the two bytes on as they stand.
constexpr bool is_windows_lead(std::uint8_t b) { return is_lead(b) || (b >= 0xF0 && b <= 0xFC); }

// The Windows lead bytes of the user-defined area.
constexpr bool is_user_area_lead(std::uint8_t b) { return b >= 0xF0 && b <= 0xF9; }

// Trail bytes of a two-byte code: 40..FC without 7F.
constexpr bool is_trail(std::uint8_t t) { return t >= 0x40 && t <= 0xFC && t != 0x7F; }

// The odd JIS row of lead byte `lead` (a lead byte of is_windows_lead).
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
static_assert(row_of(0xF0) == 0x7F && row_of(0xF9) == 0x91 && row_of(0xFA) == 0x93 && row_of(0xFC) == 0x97);
static_assert(!is_windows_lead(0xA0) && !is_windows_lead(0xDF) && !is_windows_lead(0xFD) && is_windows_lead(0xEF));

}  // namespace kanaprint::sjis
