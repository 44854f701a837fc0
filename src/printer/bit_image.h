// SPDX-License-Identifier: Apache-2.0
// The bit images of ESC * on a 24-pin printer: its modes, and the dots of
// one image as the printer prints them.
//
// A column of an 8-dot mode is one byte, its dots 1/60 inch apart; a
// column of a 24-dot mode is three bytes, its dots 1/180 inch apart (the
// pitch of the pins). The top dot is the high bit of the first byte. In the
// modes that cannot print adjacent dots, a dot right after a dot of the same
// row in the column before is not printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kanaprint::printer {

// The dots of every mode fall on a grid of 1/1440 inch: columns of 1/60,
// 1/80, 1/90, 1/120, 1/180, 1/240 and 1/360 inch, pins 1/60 or 1/180 apart.
inline constexpr std::int64_t kDotUnitsPerInch = 1440;

struct BitImageMode {
  std::uint8_t mode;    // m of ESC * m
  std::uint8_t dots;    // in a column: 8 or 24
  std::int64_t dpi;     // columns per inch
  bool adjacent;        // the printer can print two adjacent dots of a row
  const char* density;  // as the printer's manual names it
};

// The row of mode `m`, or nullptr for a mode the printer does not have.
const BitImageMode* find_bit_image_mode(std::uint8_t m);

// One ESC * image: its mode, its columns and their bytes.
class BitImage {
 public:
  // From the bytes after ESC *: m nL nH and the columns, as the stream
  // parser gives a complete command. `mode()` is nullptr for an unknown m.
  explicit BitImage(std::span<const std::uint8_t> params);

  const BitImageMode* mode() const { return mode_; }
  std::size_t columns() const { return columns_; }
  // The width of its columns in 1/360 inch, rounded to the nearest.
  std::int64_t width() const;
  // 1/1440 inch from one column to the next, and from one pin to the next.
  std::int64_t column_pitch() const { return kDotUnitsPerInch / mode_->dpi; }
  std::int64_t pin_pitch() const { return mode_->dots == 8 ? kDotUnitsPerInch / 60 : kDotUnitsPerInch / 180; }

  // The dot at `column` and `pin` (0 the top pin) is in the data.
  bool dot(std::size_t column, std::size_t pin) const;
  // It is in the data and the printer prints it.
  bool printed(std::size_t column, std::size_t pin) const {
    return dot(column, pin) && (mode_->adjacent || column == 0 || !dot(column - 1, pin));
  }
  // Dots in the data that the printer leaves out, beside another.
  std::size_t left_out() const;

 private:
  const BitImageMode* mode_;
  std::size_t columns_;
  std::span<const std::uint8_t> data_;
};

}  // namespace kanaprint::printer
