// SPDX-License-Identifier: Apache-2.0
// The mode table of ESC * and the reading of an image's dots.
#include "printer/bit_image.h"

namespace kanaprint::printer {
namespace {

// The modes of a 24-pin printer, by m.
constexpr BitImageMode kBitImageModes[] = {
    {0, 8, 60, true, "single density"},
    {1, 8, 120, true, "double density"},
    {2, 8, 120, false, "high-speed double density"},
    {3, 8, 240, false, "quadruple density"},
    {4, 8, 80, true, "CRT I"},
    {6, 8, 90, true, "CRT II"},
    {32, 24, 60, true, "single density"},
    {33, 24, 120, true, "double density"},
    {38, 24, 90, true, "CRT III"},
    {39, 24, 180, true, "triple density"},
    {40, 24, 360, false, "hex density"},
};

}  // namespace

const BitImageMode* find_bit_image_mode(std::uint8_t m) {
  for (const BitImageMode& row : kBitImageModes) {
    if (row.mode == m) return &row;
  }
  return nullptr;
}

// The column count comes low byte first: 44 and 1 give 44 + 256 = 300. With fewer than three bytes
// there is no mode and no column.
BitImage::BitImage(std::span<const std::uint8_t> params)
    : mode_(params.size() >= 3 ? find_bit_image_mode(params[0]) : nullptr),
      columns_(params.size() >= 3 ? params[1] + 256u * params[2] : 0),
      data_(params.size() >= 3 ? params.subspan(3) : params) {}

std::int64_t BitImage::width() const {
  if (mode_ == nullptr) return 0;
  return (static_cast<std::int64_t>(columns_) * 360 + mode_->dpi / 2) / mode_->dpi;
}

bool BitImage::dot(std::size_t column, std::size_t pin) const {
  if (mode_ == nullptr || column >= columns_ || pin >= mode_->dots) return false;
  // In a 24-dot mode, pin 10 of column 2 is in byte 2 * 3 + 1 = 7 under mask 0x20. Columns beyond
  // the end of the data read as blank.
  const std::size_t at = column * (mode_->dots / 8u) + pin / 8;
  return at < data_.size() && (data_[at] & (0x80u >> (pin % 8))) != 0;
}

std::size_t BitImage::left_out() const {
  if (mode_ == nullptr || mode_->adjacent) return 0;
  std::size_t count = 0;
  // Neighbours are compared as they stand in the data, so three set dots in a row count as two
  // left out.
  for (std::size_t column = 1; column < columns_; ++column) {
    for (std::size_t pin = 0; pin < mode_->dots; ++pin) {
      if (dot(column, pin) && dot(column - 1, pin)) ++count;
    }
  }
  return count;
}

}  // namespace kanaprint::printer
