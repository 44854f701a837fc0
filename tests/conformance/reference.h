// SPDX-License-Identifier: Apache-2.0
// A second, independent reading of the command line, written from the
// option table alone: the conformance tests hold the executable's jobs
// against it. It shares no code with the filter.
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

// The words that give the set-up sequence of `settings` in the plainest
// way: each setting it depends on written once, exactly, in a fixed order.
std::vector<std::string> canonical_command_line(const Settings& settings);

}  // namespace kanaprint::reference
