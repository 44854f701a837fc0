// SPDX-License-Identifier: Apache-2.0
// The command line worked out the long way: the option rows with their
// argument counts, and the C library's atoi and atof readings.
#include "tests/conformance/reference.h"

#include <cstdio>
#include <cstdlib>

namespace kanaprint::reference {
namespace {

struct Row {
  const char* long_name;
  const char* short_name;
  int count;
};

// In table order: a row's position is its code.
constexpr Row kRows[] = {
    {"dpi", "r", 1},        {"papersize", "ps", 1}, {"paperori", "po", 1},
    {"paperunit", "pu", 1}, {"margin", "pm", 4},    {"fontkanji", "fk", 1},
    {"fontalpaha", "fa", 1}, {"charset", "cs", 1},  {"formori", "fo", 1},
    {"fontsize", "fs", 2},  {"linespace", "ls", 1}, {"kanjicode", "fc", 1},
    {"copies", "cp", 1},    {"fmode", "fm", 1},     {"special", "sp", 1},
    {"newpage", "np", 1},   {"input", "in", 1},     {"output", "out", 1},
    {"help", "h", 0},
};

// glibc's atoi is (int) strtol(word, NULL, 10); the low 32 bits are kept.
std::int32_t integer(const std::string& word) {
  return static_cast<std::int32_t>(std::strtol(word.c_str(), nullptr, 10));
}

double real(const std::string& word) { return std::strtod(word.c_str(), nullptr); }

int find(const std::string& name) {
  for (int code = 0; code < static_cast<int>(std::size(kRows)); ++code)
    if (name == kRows[code].long_name || name == kRows[code].short_name) return code;
  return -1;
}

// %a writes a double exactly, and atof reads it back exactly (infinities,
// NaN and the sign of zero included).
std::string exact(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

}  // namespace

Settings parse(const std::vector<std::string>& words) {
  Settings s;
  std::size_t next = 0;
  while (next < words.size()) {
    const std::string& word = words[next++];
    if (word.empty() || word[0] != '-') continue;
    const int code = find(word.substr(1));
    if (code < 0) continue;
    const std::size_t count = static_cast<std::size_t>(kRows[code].count);
    if (words.size() - next < count) break;  // too few words: nothing applied, nothing left
    const std::vector<std::string> a(words.begin() + static_cast<long>(next),
                                     words.begin() + static_cast<long>(next + count));
    next += count;
    switch (code) {
      case 1: s.paper_symbol = a[0]; break;
      case 4:
        s.margin_left = integer(a[2]);
        s.margin_right = integer(a[3]);
        break;
      case 5: s.kanji_font = integer(a[0]); break;
      case 6: s.alpha_font = integer(a[0]); break;
      case 7: s.charset = integer(a[0]); break;
      case 9:
        s.font_width = real(a[0]);
        s.font_height = real(a[1]);
        if (!s.line_space_set) s.line_space = s.font_height * 1.5;
        break;
      case 10:
        s.line_space = real(a[0]);
        s.line_space_set = true;
        break;
      case 11: s.kanji_code = integer(a[0]); break;
      case 12: s.copies = integer(a[0]); break;
      case 13: s.filter_mode = integer(a[0]); break;
      case 14: s.special_mode = integer(a[0]); break;
      case 15: s.new_page = integer(a[0]); break;
      case 16: s.in_path = a[0]; break;
      case 17: s.out_path = a[0]; break;
      case 18: s.help = true; return s;
      default: break;  // dpi, paper orientation and unit, form orientation: no bytes
    }
  }
  return s;
}

std::vector<std::string> canonical_command_line(const Settings& s) {
  const auto number = [](std::int32_t n) { return std::to_string(n); };
  return {"-ps", s.paper_symbol,
          "-pm", "0", "0", number(static_cast<std::int32_t>(s.margin_left)),
          number(static_cast<std::int32_t>(s.margin_right)),
          "-fk", number(s.kanji_font), "-fa", number(s.alpha_font), "-cs", number(s.charset),
          "-fs", exact(s.font_width), exact(s.font_height), "-ls", exact(s.line_space),
          "-sp", number(s.special_mode)};
}

}  // namespace kanaprint::reference
