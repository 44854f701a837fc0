// SPDX-License-Identifier: Apache-2.0
// The settings of one print job: what the command line asked for, and,
// after the set-up sequence, what the printer was actually told.
#pragma once

#include <cstdint>

namespace kanaprint {

// Input encodings, as kept in JobSettings::kanji_code.
inline constexpr int kEucJp = 0;
inline constexpr int kShiftJis = 1;
inline constexpr int kJis = 2;

struct JobSettings {
  std::int32_t dpi = 360;             // stored only
  const char* paper_symbol = "A4";    // paper symbol or width-x-height text
  std::int32_t paper_orient = 0;      // stored only
  std::int32_t paper_unit = 0;        // stored only
  double margin_top = 5.0;            // mm, stored only
  double margin_bottom = 14.0;        // mm, stored only
  double margin_left = 5.0;           // mm; inches after the set-up sequence
  double margin_right = 5.0;          // mm; right-margin position in inches after it
  std::int32_t kanji_font = 0;        // 0..5
  std::int32_t alpha_font = 2;        // 0..11
  std::int32_t charset = 8;           // 8 selects the Japan set
  double font_width = 10.0;           // points; the pitch in cpi after the set-up sequence
  double font_height = 10.0;          // points
  std::int32_t line_space_set = 0;    // 1 once a line spacing was given
  double line_space = 12.0;           // points; inches after the set-up sequence
  std::int32_t form_orient = 0;       // stored only
  std::int32_t kanji_code = kEucJp;   // kEucJp, kShiftJis or kJis
  std::int32_t copies = 1;
  std::int32_t filter_mode = 0;       // 1 enables hex lines and raw lines
  std::int32_t special_mode = 0;      // non-zero: the page length is set
  std::int32_t new_page = 0;          // non-zero: no form feed after a copy
  const char* in_path = nullptr;      // none: standard input
  const char* out_path = nullptr;     // none: standard output
};

}  // namespace kanaprint
