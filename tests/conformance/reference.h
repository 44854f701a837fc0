// SPDX-License-Identifier: Apache-2.0
// A second, independent reading of the command line and of the printer
// set-up sequence, written from the option table and the printer's
// arithmetic alone. The conformance tests hold the executable's bytes
// against it; it shares no code with the filter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kanaprint::reference {

// What a command line leaves in the settings that reach the output.
struct Settings {
  std::string paper_symbol = "A4";
  double margin_left = 5.0;   // mm
  double margin_right = 5.0;  // mm
  std::int32_t kanji_font = 0;
  std::int32_t alpha_font = 2;
  std::int32_t charset = 8;
  double font_width = 10.0;  // points
  double font_height = 10.0;
  bool line_space_set = false;
  double line_space = 12.0;  // points
  std::int32_t kanji_code = 0;
  std::int32_t copies = 1;
  std::int32_t filter_mode = 0;
  std::int32_t special_mode = 0;
  std::int32_t new_page = 0;
  std::optional<std::string> in_path;
  std::optional<std::string> out_path;
  bool help = false;  // the walk met the help option and stopped there
};

// The words after argv[0], walked as the option table says.
Settings parse(const std::vector<std::string>& words);

// The set-up sequence for the settings.
std::string set_up(const Settings& settings);

// The saturating truncation toward zero into 32 bits: NaN gives 0.
std::int32_t truncate(long double value);

}  // namespace kanaprint::reference
