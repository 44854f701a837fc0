// SPDX-License-Identifier: Apache-2.0
// The paper table and the lookup of a job's paper size.
#include "setup/paper.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace kanaprint {
namespace {

// Metric sizes are held as the millimetre value divided by 25.4 in double
// arithmetic, so that A4 is 8.267716535433072 x 11.692913385826772 inches.
constexpr double mm(double millimetres) { return millimetres / 25.4; }

constexpr PaperSize kPaperSizes[] = {
    {"A2", mm(420), mm(594)},
    {"A3+", mm(329), mm(483)},
    {"A3", mm(297), mm(420)},
    {"A4", mm(210), mm(297)},
    {"A5", mm(148), mm(210)},
    {"A6", mm(105), mm(148)},
    {"B4", mm(257), mm(364)},  // JIS B4
    {"B5", mm(182), mm(257)},  // JIS B5
    {"LT", 8.5, 11},
    {"HLT", 5.5, 8.5},
    {"LG", 8.5, 14},
    {"EXE", 7.25, 10.5},
    {"GLG", 8.5, 13},
    {"GLT", 8.5, 10.5},
    {"B", 11, 17},
    {"F4", mm(210), mm(330)},
    {"PCARD", mm(100), mm(148)},
    {"MON", 3.875, 7.5},
    {"C10", 4.125, 9.5},
    {"DL", mm(110), mm(220)},
    {"C5", mm(162), mm(229)},
    {nullptr, 0, 0},  // end of table
};
static_assert(std::size(kPaperSizes) == 22);

// What a text that names no size gets: A3, not the default A4.
constexpr const PaperSize& kFallback = kPaperSizes[2];

constexpr char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool same_symbol(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (to_upper(*a) != to_upper(*b)) return false;
  return *a == *b;
}

std::span<const PaperSize> paper_table() { return {kPaperSizes, std::size(kPaperSizes) - 1}; }

void find_paper_size(const char* text, double& width, double& height) {
  width = kFallback.width;
  height = kFallback.height;
  if (text == nullptr) return;
  if (text[0] >= '0' && text[0] <= '9') {
    // Width and height in inches; atof of the whole text stops at the x.
    // Only a lower-case x separates them.
    const char* const x = std::strchr(text, 'x');
    if (x == nullptr) return;
    width = std::atof(text);
    height = std::atof(x + 1);
    return;
  }
  for (const PaperSize* row = kPaperSizes; row->symbol != nullptr; ++row) {
    if (!same_symbol(text, row->symbol)) continue;
    width = row->width;
    height = row->height;
    return;
  }
}

}  // namespace kanaprint
