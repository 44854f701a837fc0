// SPDX-License-Identifier: Apache-2.0
// The printer set-up sequence: the settings of a job turned into ESC/P
// commands, in the extended-precision arithmetic described below.
//
// The arithmetic: a product or quotient that becomes an integer is formed
// from its double operands in the x87 extended format (64-bit significand)
// and truncated toward zero; a value kept in the settings is rounded to
// double when it is kept. The difference shows: 12 points is 12/72 inch,
// which rounds to the double just below 1/6, whose exact product with 360
// lies just below 60, so the default line spacing is 59/360 inch.
#include "setup/prologue.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "base/truncate.h"
#include "setup/paper.h"

namespace kanaprint {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the set-up arithmetic needs long double in the x87 extended format");
static_assert(std::numeric_limits<double>::is_iec559 && FLT_EVAL_METHOD == 0,
              "the set-up arithmetic needs IEEE doubles evaluated as doubles");

using Extended = long double;

constexpr double kPointsPerInch = 72.0;
constexpr double kMmPerInch = 25.4;  // the double nearest 25.4, widened as it is in extended sums
constexpr double kTallestPage = 22.0;  // inches; the page-length command counts no further

constexpr std::uint8_t kPitch10[] = {0x1B, 0x50};  // ESC P  10 cpi
constexpr std::uint8_t kPitch12[] = {0x1B, 0x4D};  // ESC M  12 cpi
constexpr std::uint8_t kPitch15[] = {0x1B, 0x67};  // ESC g  15 cpi
constexpr std::uint8_t kFallbackSpacing[] = {0x1B, 0x2B, 0x3C};  // ESC +  60/360 inch spacing

// Stops every 8 columns: the 32nd, 256 modulo 256, is the 00 that ends the
// list, and one more 00 follows it.
constexpr std::uint8_t kHorizontalTabs[] = {
    0x1B, 0x44,  // ESC D  horizontal tab stops
    0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80,
    0x88, 0x90, 0x98, 0xA0, 0xA8, 0xB0, 0xB8, 0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8, 0x00,
    0x00};

// Stops every 8 lines, up to line 128, and the 00 that ends the list.
constexpr std::uint8_t kVerticalTabs[] = {
    0x1B, 0x42,  // ESC B  vertical tab stops
    0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80,
    0x00};

// A parameter byte: the low byte of the value, so negative values wrap.
std::uint8_t low_byte(std::int32_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// a / b as IEEE arithmetic defines it, without leaving a division by zero
// to the compiler: an infinity signed as a and b are, or NaN for 0 / 0.
template <typename Real>
Real quotient(Real a, Real b) {
  if (b != 0) return a / b;
  if (a != a || a == 0) return std::numeric_limits<Real>::quiet_NaN();
  const Real inf = std::numeric_limits<Real>::infinity();
  return std::signbit(a) == std::signbit(b) ? inf : -inf;
}

// The pitch the font width fits in: q characters of the font fill an inch.
void write_pitch(JobSettings& settings, PrinterOut& out) {
  const double q = quotient(kPointsPerInch, settings.font_width);
  if (q <= 10) {
    out.write(kPitch10);
    settings.font_width = 10;
  } else if (q <= 12) {
    out.write(kPitch12);
    settings.font_width = 12;
  } else {
    out.write(kPitch15);  // also a width of 0 or NaN
    settings.font_width = 15;
  }
}

// Line spacing in 1/360 inch when it fits a byte, else in 1/180 inch, else
// the printer's usual 60/360 inch. There is no lower bound: a negative
// spacing wraps in its byte.
void write_line_spacing(JobSettings& settings, PrinterOut& out) {
  settings.line_space = settings.line_space / kPointsPerInch;
  std::int32_t units = truncate_to_int(Extended{settings.line_space} * 360);
  if (units <= 255) {
    const std::uint8_t command[] = {0x1B, 0x2B, low_byte(units)};  // ESC +  n/360 inch spacing
    out.write(command);
  } else if ((units >> 1) <= 255) {
    const std::uint8_t command[] = {0x1B, 0x33, low_byte(units >> 1)};  // ESC 3  n/180 inch spacing
    out.write(command);
    units = (units >> 1) * 2;
  } else {
    out.write(kFallbackSpacing);
    units = 60;
  }
  settings.line_space = units / 360.0;
}

void write_typefaces(JobSettings& settings, PrinterOut& out) {
  if (settings.alpha_font < 0 || settings.alpha_font > 11) settings.alpha_font = 0;
  if (settings.kanji_font < 0 || settings.kanji_font > 5) settings.kanji_font = 0;
  const std::uint8_t alpha[] = {0x1B, 0x6B, low_byte(settings.alpha_font)};  // ESC k  typeface
  const std::uint8_t kanji[] = {
      0x1C, 0x6B, low_byte(settings.kanji_font),  // FS k  kanji typeface
      0x1C, 0x62, 0x00};                          // FS b  kanji set 0
  out.write(alpha);
  out.write(kanji);
}

// The page length in lines of the line spacing, or in whole inches when the
// lines are more than 127. A line count whose byte is 00 (none, -256, ...)
// is also given in inches: ESC C 00 alone would take the next command's
// first byte as its inch count.
void write_page_length(double height, double line_space, PrinterOut& out) {
  const std::int32_t lines = truncate_to_int(quotient(Extended{height}, Extended{line_space}));
  if (lines <= 127 && low_byte(lines) != 0) {
    const std::uint8_t command[] = {0x1B, 0x43, low_byte(lines)};  // ESC C  page length in lines
    out.write(command);
    return;
  }
  const std::uint8_t command[] = {0x1B, 0x43, 0x00,  // ESC C 0  page length in inches
                                  low_byte(truncate_to_int(height))};
  out.write(command);
}

}  // namespace

void write_page_format(JobSettings& settings, PrinterOut& out) {
  double width = 0, height = 0;
  find_paper_size(settings.paper_symbol, width, height);
  if (height > kTallestPage) height = kTallestPage;
  if (settings.special_mode != 0) write_page_length(height, settings.line_space, out);

  // The right margin is measured from the right edge of the paper; its
  // quotient stays extended until it is taken from the width.
  settings.margin_left = settings.margin_left / kMmPerInch;
  settings.margin_right =
      static_cast<double>(width - Extended{settings.margin_right} / Extended{kMmPerInch});

  // Columns at the pitch: the left margin from 0, the right from 1, both at
  // most 255, and the right never left of the left.
  const double pitch = settings.font_width;
  std::int32_t left = truncate_to_int(Extended{settings.margin_left} * pitch);
  if (left < 0) left = 0;
  if (left > 255) left = 255;
  std::int32_t right = truncate_to_int(Extended{settings.margin_right} * pitch);
  if (right <= 0) right = 1;
  if (right > 255) right = 255;
  if (left > right) right = left;

  const std::uint8_t margins[] = {
      0x1B, 0x6C, low_byte(left),    // ESC l  left margin column
      0x1B, 0x51, low_byte(right)};  // ESC Q  right margin column
  out.write(margins);
}

void write_prologue(JobSettings& settings, PrinterOut& out) {
  write_pitch(settings, out);
  write_line_spacing(settings, out);
  write_typefaces(settings, out);
  const std::uint8_t charset[] = {0x1B, 0x52, low_byte(settings.charset)};  // ESC R  character set
  out.write(charset);
  write_page_format(settings, out);
  out.write(kHorizontalTabs);
  out.write(kVerticalTabs);
}

}  // namespace kanaprint
