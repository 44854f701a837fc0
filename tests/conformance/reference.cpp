// SPDX-License-Identifier: Apache-2.0
// The command line and the set-up sequence worked out the long way: the
// option rows with their argument counts, atoi and atof readings, and the
// set-up arithmetic in long double (the x87 extended format), each value
// kept in the settings rounded to double, each truncation saturating.
#include "conformance/reference.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kanaprint::reference {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the reference arithmetic needs the x87 extended format");

using Extended = long double;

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

// IEEE division with no division by zero left to the compiler.
template <typename T>
T divide(T a, T b) {
  if (b != 0) return a / b;
  if (std::isnan(a) || a == 0) return std::numeric_limits<T>::quiet_NaN();
  return (std::signbit(a) != std::signbit(b)) ? -std::numeric_limits<T>::infinity()
                                              : std::numeric_limits<T>::infinity();
}

char low(std::int32_t v) { return static_cast<char>(static_cast<std::uint32_t>(v) & 0xFF); }

struct Paper {
  const char* symbol;
  double width;   // inches
  double height;  // inches
};

constexpr double kMm = 25.4;

const Paper kPapers[] = {
    {"A2", 420 / kMm, 594 / kMm},    {"A3+", 329 / kMm, 483 / kMm}, {"A3", 297 / kMm, 420 / kMm},
    {"A4", 210 / kMm, 297 / kMm},    {"A5", 148 / kMm, 210 / kMm},  {"A6", 105 / kMm, 148 / kMm},
    {"B4", 257 / kMm, 364 / kMm},    {"B5", 182 / kMm, 257 / kMm},  {"LT", 8.5, 11},
    {"HLT", 5.5, 8.5},               {"LG", 8.5, 14},               {"EXE", 7.25, 10.5},
    {"GLG", 8.5, 13},                {"GLT", 8.5, 10.5},            {"B", 11, 17},
    {"F4", 210 / kMm, 330 / kMm},    {"PCARD", 100 / kMm, 148 / kMm}, {"MON", 3.875, 7.5},
    {"C10", 4.125, 9.5},             {"DL", 110 / kMm, 220 / kMm},  {"C5", 162 / kMm, 229 / kMm},
};

void paper_size(const std::string& text, double& width, double& height) {
  width = kPapers[2].width;  // A3 when nothing is found
  height = kPapers[2].height;
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return;
    width = real(text);
    height = real(text.substr(x + 1));
    return;
  }
  for (const Paper& p : kPapers) {
    if (strcasecmp(text.c_str(), p.symbol) == 0) {
      width = p.width;
      height = p.height;
      return;
    }
  }
}

}  // namespace

std::int32_t truncate(long double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0L) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0L) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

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

std::string set_up(const Settings& in) {
  std::string out;
  // Pitch.
  const double q = static_cast<double>(divide(Extended{72}, Extended{in.font_width}));
  double pitch = 15;
  if (q <= 10) {
    out += "\x1B\x50";
    pitch = 10;
  } else if (q <= 12) {
    out += "\x1B\x4D";
    pitch = 12;
  } else {
    out += "\x1B\x67";
  }
  // Line spacing.
  const double inches = static_cast<double>(Extended{in.line_space} / 72);
  std::int32_t u = truncate(Extended{inches} * 360);
  if (u <= 255) {
    out += "\x1B\x2B";
    out += low(u);
  } else if ((u >> 1) <= 255) {
    out += "\x1B\x33";
    out += low(u >> 1);
    u = (u >> 1) * 2;
  } else {
    out += "\x1B\x2B\x3C";
    u = 60;
  }
  const double line_space = static_cast<double>(Extended{static_cast<double>(u)} / 360);
  // Typefaces and character set.
  const std::int32_t alpha = in.alpha_font < 0 || in.alpha_font > 11 ? 0 : in.alpha_font;
  const std::int32_t kanji = in.kanji_font < 0 || in.kanji_font > 5 ? 0 : in.kanji_font;
  out += "\x1B\x6B";
  out += low(alpha);
  out += "\x1C\x6B";
  out += low(kanji);
  out += std::string("\x1C\x62\x00", 3);
  out += "\x1B\x52";
  out += low(in.charset);
  // Page length and margins.
  double width, height;
  paper_size(in.paper_symbol, width, height);
  if (height > 22) height = 22;
  if (in.special_mode != 0) {
    const std::int32_t lines = truncate(divide(Extended{height}, Extended{line_space}));
    out += "\x1B\x43";
    if (lines <= 127 && low(lines) != 0) {
      out += low(lines);
    } else {
      out += '\0';
      out += low(truncate(height));
    }
  }
  const double left_inches = static_cast<double>(Extended{in.margin_left} / Extended{kMm});
  const double right_inches =
      static_cast<double>(Extended{width} - Extended{in.margin_right} / Extended{kMm});
  std::int32_t left = truncate(Extended{left_inches} * pitch);
  if (left < 0) left = 0;
  if (left > 255) left = 255;
  std::int32_t right = truncate(Extended{right_inches} * pitch);
  if (right <= 0) right = 1;
  if (right > 255) right = 255;
  if (left > right) right = left;
  out += "\x1B\x6C";
  out += low(left);
  out += "\x1B\x51";
  out += low(right);
  // Tab stops.
  out += "\x1B\x44";
  for (int i = 1; i <= 32; ++i) out += low(8 * i);
  out += '\0';
  out += "\x1B\x42";
  for (int i = 1; i <= 16; ++i) out += low(8 * i);
  out += '\0';
  return out;
}

}  // namespace kanaprint::reference
