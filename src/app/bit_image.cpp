// SPDX-License-Identifier: Apache-2.0
// The bands of a 1-bit page as ESC/P bit images, and the feeds between them.
#include "app/bit_image.h"

#include <algorithm>
#include <cstdlib>

#include "base/bytes.h"

namespace kanaprint::app {
namespace {

constexpr std::size_t kPins = 24;
constexpr std::size_t kColumnBytes = kPins / 8;
constexpr std::uint8_t kMode180 = 39;  // ESC * 39: 24 dots, 180 dpi across
constexpr std::uint8_t kMode360 = 40;  // ESC * 40: 24 dots, 360 dpi across, no adjacent dots
constexpr std::int64_t kMaxFeed = 255;  // ESC J n, n/180 inch
constexpr std::int64_t kMaxLines = 127;  // ESC C n
constexpr std::int64_t kMaxSpacing = 255;  // ESC + n

constexpr std::uint8_t kCarriageReturn[] = {0x0D};    // CR    head back to the left margin
constexpr std::uint8_t kLineFeedCommand[] = {0x0A};  // LF    one line of the spacing in effect
constexpr std::uint8_t kSpacingSixth[] = {0x1B, 0x32};      // ESC 2  1/6 inch spacing
constexpr std::uint8_t kUnidirectional[] = {0x1B, 0x55, 0x01};  // ESC U 1  print in one direction
constexpr std::uint8_t kBidirectional[] = {0x1B, 0x55, 0x00};   // ESC U 0  print in both directions

std::uint8_t byte_of(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Bit 7 of a byte is its leftmost dot; the mask keeps the first `dots`.
constexpr std::uint8_t leading_dots(std::size_t dots) {
  return static_cast<std::uint8_t>(0xFF00u >> dots);
}

}  // namespace

std::int64_t put_page_length(std::int64_t length, std::vector<std::uint8_t>& out) {
  length = std::clamp<std::int64_t>(length, 1, kLongestPage);
  if (length % kUnitsPerInch == 0) {
    const std::uint8_t inches[] = {0x1B, 0x43, 0x00,  // ESC C 0 n  page length in inches
                                   byte_of(length / kUnitsPerInch)};
    out.insert(out.end(), std::begin(inches), std::end(inches));
    return 0;
  }
  // ESC C n counts lines of the spacing in effect and keeps the length when
  // the spacing changes later: the pair with the product nearest the length,
  // the most lines at a tie.
  std::int64_t best_lines = 1, best_spacing = 1, best_error = length;
  for (std::int64_t lines = kMaxLines; lines >= 1; --lines) {
    const std::int64_t spacing = std::clamp<std::int64_t>((length + lines / 2) / lines, 1, kMaxSpacing);
    const std::int64_t error = std::abs(lines * spacing - length);
    if (error >= best_error) continue;
    best_lines = lines;
    best_spacing = spacing;
    best_error = error;
  }
  const std::uint8_t command[] = {0x1B, 0x2B, byte_of(best_spacing),  // ESC + n  n/360 inch spacing
                                  0x1B, 0x43, byte_of(best_lines)};   // ESC C n  page length in lines
  out.insert(out.end(), std::begin(command), std::end(command));
  return best_spacing;
}

BandEncoder::BandEncoder(PageFormat format)
    : format_(format),
      row_bytes_((format.width + 7) / 8),
      band_rows_(format.density == Density::k180 ? kPins : 2 * kPins),
      rows_(band_rows_ * row_bytes_),
      columns_(format.width * kColumnBytes) {}

std::span<const std::uint8_t> BandEncoder::start_page() {
  out_.clear();
  if (format_.page_length > 0) {
    const std::int64_t spacing = put_page_length(format_.page_length, out_);
    if (spacing != 0) spacing_ = spacing;
  }
  return out_;
}

std::span<const std::uint8_t> BandEncoder::add_row(std::span<const std::uint8_t> row) {
  out_.clear();
  const auto into = rows_.begin() + static_cast<std::ptrdiff_t>(filled_ * row_bytes_);
  const std::size_t kept = std::min(row.size(), row_bytes_);
  std::copy_n(row.begin(), kept, into);
  std::fill(into + static_cast<std::ptrdiff_t>(kept), into + static_cast<std::ptrdiff_t>(row_bytes_), 0);
  if (format_.width % 8 != 0 && kept == row_bytes_) into[static_cast<std::ptrdiff_t>(row_bytes_ - 1)] &= leading_dots(format_.width % 8);
  if (++filled_ == band_rows_) put_band();
  return out_;
}

std::span<const std::uint8_t> BandEncoder::end_page() {
  out_.clear();
  if (filled_ > 0) {
    std::fill(rows_.begin() + static_cast<std::ptrdiff_t>(filled_ * row_bytes_), rows_.end(), 0);
    put_band();
  }
  if (spacing_ != kPowerOnSpacing) put(kSpacingSixth);
  if (unidirectional_) put(kBidirectional);
  put(kFormFeed);
  return out_;
}

void BandEncoder::put(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

void BandEncoder::put_band() {
  put_pass(0, band_top_);
  if (format_.density == Density::k360) put_pass(1, band_top_ + 1);
  band_top_ += 2 * static_cast<std::int64_t>(kPins);  // 24/180 inch either way
  filled_ = 0;
}

// One pass of the pins over the band: at 180 dpi every row, at 360 dpi
// every other row from `first_row`.
void BandEncoder::put_pass(std::size_t first_row, std::int64_t top) {
  const std::size_t step = format_.density == Density::k180 ? 1 : 2;
  std::fill(columns_.begin(), columns_.end(), 0);
  std::size_t end = 0;  // columns up to the last with a dot
  for (std::size_t pin = 0; pin < kPins; ++pin) {
    const std::uint8_t* row = rows_.data() + (first_row + pin * step) * row_bytes_;
    const auto pin_bit = static_cast<std::uint8_t>(0x80u >> (pin % 8));
    for (std::size_t i = 0; i < row_bytes_; ++i) {
      const std::uint8_t dots = row[i];
      if (dots == 0) continue;
      for (std::size_t bit = 0; bit < 8; ++bit) {
        if ((dots & (0x80u >> bit)) == 0) continue;
        const std::size_t x = i * 8 + bit;
        columns_[x * kColumnBytes + pin / 8] |= pin_bit;
        end = std::max(end, x + 1);
      }
    }
  }
  if (end == 0) return;  // a blank pass is fed over

  feed_to(top);
  if (format_.density == Density::k180) {
    put_image(end, Columns::kAll);
    return;
  }
  if (!unidirectional_) {
    // Passes that must meet to 1/360 inch are printed in one direction.
    put(kUnidirectional);
    unidirectional_ = true;
  }
  put_image(end, Columns::kEven);
  put_image(end, Columns::kOdd);
}

// An ESC * of the pass's first `columns` columns: every column at 180 dpi,
// or at 360 dpi those of one parity with the others blank. An image with no
// dot is left out; each is followed by a carriage return.
void BandEncoder::put_image(std::size_t columns, Columns which) {
  const auto skipped = [which](std::size_t x) {
    return which != Columns::kAll && (x % 2 == 0) != (which == Columns::kEven);
  };
  std::size_t end = 0;
  for (std::size_t x = 0; x < columns; ++x) {
    if (skipped(x)) continue;
    const std::uint8_t* column = columns_.data() + x * kColumnBytes;
    if ((column[0] | column[1] | column[2]) != 0) end = x + 1;
  }
  if (end == 0) return;
  const std::uint8_t head[] = {0x1B, 0x2A, which == Columns::kAll ? kMode180 : kMode360,  // ESC * m nL nH  bit image
                               byte_of(static_cast<std::int64_t>(end)),
                               byte_of(static_cast<std::int64_t>(end >> 8))};
  put(head);
  for (std::size_t x = 0; x < end; ++x) {
    const std::uint8_t* column = columns_.data() + x * kColumnBytes;
    if (skipped(x)) {
      constexpr std::uint8_t kBlank[kColumnBytes] = {};
      put(kBlank);
      continue;
    }
    put({column, kColumnBytes});
  }
  put(kCarriageReturn);
}

// Moves the head down to `top`: ESC J in 1/180 inch, and an odd 1/360 inch
// as a line feed. The line spacing is 1/360 inch while the paper moves, so
// that no feed within the page length ends the page, whether the printer
// ends it where the print position passes the page length or where a line
// of the spacing in effect no longer fits above it.
void BandEncoder::feed_to(std::int64_t top) {
  std::int64_t distance = top - head_;
  if (distance > 0) set_spacing(1);
  while (distance >= 2) {
    const std::int64_t n = std::min(distance / 2, kMaxFeed);
    const std::uint8_t command[] = {0x1B, 0x4A, byte_of(n)};  // ESC J n  feed n/180 inch
    put(command);
    distance -= 2 * n;
  }
  if (distance == 1) put(kLineFeedCommand);
  head_ = top;
}

void BandEncoder::set_spacing(std::int64_t spacing) {
  if (spacing_ == spacing) return;
  const std::uint8_t command[] = {0x1B, 0x2B, byte_of(spacing)};  // ESC + n  n/360 inch spacing
  put(command);
  spacing_ = spacing;
}

}  // namespace kanaprint::app
