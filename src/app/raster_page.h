// SPDX-License-Identifier: Apache-2.0
// A raster page as the head prints it: the rows a raster job hands over (1
// bit, or 8-bit grey dithered to 1 bit), cut at the paper's edge and at the
// end of the head's reach, the rows of a raster coarser down than across
// printed again, and the rows past the page length left out; then through
// the band encoder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/bit_image.h"

namespace kanaprint::app {

enum class Pixels : std::uint8_t {
  kBlack1,  // 1 bit, 1 black, bit 7 of a byte the leftmost dot
  kGrey8,   // 8 bits, 0 black and 255 white
  kInk8,    // 8 bits, 255 black and 0 white
};

// The rows as they are handed over.
struct RasterFormat {
  Pixels pixels = Pixels::kBlack1;
  std::size_t width = 0;  // dots of a row
  unsigned x_dpi = 0;
  unsigned y_dpi = 0;
};

// Where the page is printed, in 1/360 inch.
struct PaperReach {
  std::int64_t head_width = 0;   // what the head covers from the left edge
  std::int64_t paper_width = 0;
  std::int64_t page_length = 0;
};

// A grey is black where it is darker than its cell (a 16 x 16 matrix over
// the page, by row and column).
using DitherMatrix = std::array<std::array<std::uint8_t, 16>, 16>;

class RasterPage {
 public:
  // Why the printer cannot print rows of `format`, or nothing: across 180 or
  // 360 dpi, down the same or a whole fraction of it.
  static std::optional<std::string> unprintable(const RasterFormat& format);

  // `format` must be printable.
  RasterPage(const RasterFormat& format, const PaperReach& reach, const DitherMatrix& dither);

  // The bytes of each step, valid until the next call.
  std::span<const std::uint8_t> start();
  // The next row as handed over: `row` holds at least the dots of the
  // format's width.
  std::span<const std::uint8_t> add_row(std::span<const std::uint8_t> row);
  std::span<const std::uint8_t> end();

  // Dots of a row that are printed, and rows at most.
  std::size_t printed_width() const { return width_; }
  std::size_t printed_rows() const { return max_rows_; }

 private:
  void keep(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

  RasterFormat format_;
  DitherMatrix dither_;
  std::size_t width_;
  std::size_t repeat_;
  std::size_t max_rows_;
  BandEncoder encoder_;
  std::size_t rows_ = 0;          // printed rows so far
  std::vector<std::uint8_t> bits_;  // one printed row
  std::vector<std::uint8_t> out_;
};

}  // namespace kanaprint::app
