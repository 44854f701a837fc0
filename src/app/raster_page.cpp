// SPDX-License-Identifier: Apache-2.0
// A raster page's rows dithered, cut and repeated into the band encoder.
#include "app/raster_page.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kanaprint::app {
namespace {

// Dots of `length` (1/360 inch) at `dpi`.
std::size_t dots_in(std::int64_t length, unsigned dpi) {
  // Multiplying before dividing keeps the fraction until the end, and the result is rounded down:
  // 2885 units at 180 dpi give 1442 dots. A negative length counts as 0.
  return static_cast<std::size_t>(std::max<std::int64_t>(length, 0) * dpi / kUnitsPerInch);
}

}  // namespace

std::optional<std::string> RasterPage::unprintable(const RasterFormat& format) {
  const bool across = format.x_dpi == 180 || format.x_dpi == 360;
  // The zero test comes first because the remainder divides by y_dpi. 360x120 passes and prints
  // each row three times; 360x240 is refused.
  const bool down = format.y_dpi != 0 && format.y_dpi <= format.x_dpi && format.x_dpi % format.y_dpi == 0;
  if (across && down) return std::nullopt;
  char text[160];
  std::snprintf(text, sizeof text,
                "Unsupported raster resolution %ux%u dpi: the printer prints 180 or 360 dpi across, and that or a "
                "whole part of it down.",
                format.x_dpi, format.y_dpi);
  return text;
}

// The row limit is counted at x_dpi, not y_dpi, because repeated rows are printed at the density
// across. A page length of 0 or less sets no limit. The encoder and the row buffer use width_, so
// it must stay declared before them.
RasterPage::RasterPage(const RasterFormat& format, const PaperReach& reach, const DitherMatrix& dither)
    : format_(format),
      dither_(dither),
      width_(std::min({format.width, dots_in(reach.head_width, format.x_dpi), dots_in(reach.paper_width, format.x_dpi)})),
      repeat_(format.x_dpi / format.y_dpi),
      max_rows_(reach.page_length > 0 ? dots_in(reach.page_length, format.x_dpi)
                                      : std::numeric_limits<std::size_t>::max()),
      encoder_({format.x_dpi == 180 ? Density::k180 : Density::k360, width_, reach.page_length}),
      bits_((width_ + 7) / 8) {}

std::span<const std::uint8_t> RasterPage::start() { return encoder_.start_page(); }

std::span<const std::uint8_t> RasterPage::add_row(std::span<const std::uint8_t> row) {
  out_.clear();
  // rows_ counts printed rows, not rows handed over, so the page end can fall between two copies
  // of one row.
  for (std::size_t copy = 0; copy < repeat_ && rows_ < max_rows_; ++copy, ++rows_) {
    if (format_.pixels == Pixels::kBlack1) {
      keep(encoder_.add_row(row.first(std::min(row.size(), bits_.size()))));
      continue;
    }
    // Each printed row takes its own row of the matrix, a repeated one too.
    const std::array<std::uint8_t, 16>& cells = dither_[rows_ % 16];
    const bool ink = format_.pixels == Pixels::kInk8;
    std::fill(bits_.begin(), bits_.end(), 0);
    // A row shorter than the width leaves the remaining dots white, as the buffer was just
    // cleared.
    const std::size_t dots = std::min(width_, row.size());
    for (std::size_t x = 0; x < dots; ++x) {
      const std::uint8_t cell = cells[x % 16];
      // Equal values differ by format: at a cell of 100, grey 100 is black but ink 100 stays
      // white. So grey 0 is black and ink 0 white at every cell.
      const bool black = ink ? row[x] > cell : row[x] <= cell;
      if (black) bits_[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    keep(encoder_.add_row(bits_));
  }
  return out_;
}

std::span<const std::uint8_t> RasterPage::end() { return encoder_.end_page(); }

}  // namespace kanaprint::app
