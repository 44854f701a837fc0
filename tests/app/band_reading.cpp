// SPDX-License-Identifier: Apache-2.0
// The bit-image page stream read back dot by dot.
#include "tests/app/band_reading.h"

#include <cstdio>

namespace kanaprint::app::tests {
namespace {

// Plays the printer for one page: read takes the stream byte by byte, command fetches parameters
// through take, and image sets dots in page_.rows at the current height y_. Heights and spacings
// are in 1/360 inch at both densities. The first error is kept and ends the loop, and the rows
// filled so far are returned with it. Nothing is reset, so a Reader serves for one call of read.
// encode_page goes the other way, through the encoder under test.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, Density density, std::size_t width, std::size_t height)
      : bytes_(bytes), density_(density), width_(width), height_(height) {
    // Rows start white and are rounded up to whole bytes: 10 dots take 2.
    page_.rows.assign(height, std::vector<std::uint8_t>((width + 7) / 8));
  }

  ReadPage read() {
    while (page_.error.empty()) {
      if (at_ == bytes_.size()) return fail("the page has no form feed");
      const std::uint8_t b = bytes_[at_++];
      if (b == 0x0C) {
        if (spacing_ != kPowerOnSpacing) return fail("the line spacing is left changed");
        if (unidirectional_) return fail("unidirectional printing is left on");
        if (at_ != bytes_.size()) return fail("bytes after the form feed");
        return page_;
      }
      // No column is tracked, since image starts each band at column 0.
      if (b == 0x0D) continue;
      if (b == 0x0A) {
        y_ += spacing_;
        continue;
      }
      // An ESC with no byte after it is reported here too.
      if (b != 0x1B || at_ == bytes_.size()) return fail("a byte the encoder never writes");
      command(bytes_[at_++]);
    }
    return page_;
  }

 private:
  ReadPage fail(const char* what) {
    // Only the first error is kept. The offset is that of the next unread byte, so it lies past
    // what was already taken.
    if (page_.error.empty()) {
      char where[64];
      std::snprintf(where, sizeof where, " (offset %zu)", at_);
      page_.error = std::string(what) + where;
    }
    return page_;
  }

  bool take(std::size_t n, std::span<const std::uint8_t>& out) {
    // at_ never passes the size, so the subtraction cannot wrap. On failure nothing is consumed.
    if (bytes_.size() - at_ < n) {
      fail("a command cut short");
      return false;
    }
    out = bytes_.subspan(at_, n);
    at_ += n;
    return true;
  }

  void command(std::uint8_t letter) {
    std::span<const std::uint8_t> p;
    switch (letter) {
      case 0x2A:  // ESC * m nL nH data
        // The low byte comes first: 40 01 in hex is 64 + 256 = 320 columns.
        if (take(3, p)) image(p[0], static_cast<std::size_t>(p[1] | p[2] << 8));
        return;
      case 0x4A:  // ESC J n
        // ESC J counts in 1/180 inch, hence the doubling: 72 moves 144 units.
        if (take(1, p)) y_ += 2 * p[0];
        return;
      case 0x2B:  // ESC + n
        if (take(1, p)) spacing_ = p[0];
        return;
      case 0x32:  // ESC 2
        spacing_ = kPowerOnSpacing;
        return;
      case 0x55:  // ESC U n
        if (take(1, p)) unidirectional_ = p[0] != 0;
        return;
      case 0x43:  // ESC C n, ESC C 0 n
        if (!take(1, p)) return;
        if (p[0] != 0) {
          // Lines are measured at the spacing now in force, so 69 lines at 61 give 4209; a later
          // spacing change does not alter it.
          page_.page_length = p[0] * spacing_;
        } else if (take(1, p)) {
          page_.page_length = p[0] * kUnitsPerInch;
        }
        if (y_ != 0) fail("the page length is set below the top of the page");
        return;
      default:
        fail("a command the encoder never writes");
    }
  }

  void image(std::uint8_t mode, std::size_t columns) {
    const bool hex = density_ == Density::k360;
    // Mode 39 is 180 dpi across and 40 is 360; both have 24 pins, three bytes to a column.
    if (mode != (hex ? 40 : 39)) {
      fail("a bit image of the other density");
      return;
    }
    std::span<const std::uint8_t> data;
    if (!take(3 * columns, data)) return;
    // Halving an odd y_ below would hide the stray half step.
    if (!hex && y_ % 2 != 0) fail("a 180 dpi band off the 1/180 inch grid");
    for (std::size_t c = 0; c < columns; ++c) {
      for (std::size_t pin = 0; pin < 24; ++pin) {
        // The top pin is the high bit of the first byte; pin 23 is bit 0x01 of the third.
        if ((data[3 * c + pin / 8] & (0x80u >> (pin % 8))) == 0) continue;
        // Compares the same pin one column back, so neighbouring dots have to come in separate
        // images.
        if (hex && c > 0 && (data[3 * (c - 1) + pin / 8] & (0x80u >> (pin % 8))) != 0) {
          fail("adjacent dots in a hex-density image");
          return;
        }
        // Pins are 1/180 inch apart, two rows at 360 dpi: y_ 1 and pin 3 give row 7. At 180 dpi,
        // y_ 144 and pin 0 give row 72.
        const std::int64_t row = hex ? y_ + 2 * static_cast<std::int64_t>(pin) : y_ / 2 + static_cast<std::int64_t>(pin);
        if (row >= static_cast<std::int64_t>(height_) || c >= width_) {
          fail("a dot outside the page");
          return;
        }
        std::uint8_t& byte = page_.rows[static_cast<std::size_t>(row)][c / 8];
        const auto bit = static_cast<std::uint8_t>(0x80u >> (c % 8));
        // Overlapping passes show up here, as a bit already set by an earlier image.
        if ((byte & bit) != 0) {
          fail("a dot printed twice");
          return;
        }
        byte |= bit;
      }
    }
  }

  // A view only; the caller's bytes must outlive the reader.
  std::span<const std::uint8_t> bytes_;
  Density density_;
  std::size_t width_;
  std::size_t height_;
  std::size_t at_ = 0;
  std::int64_t y_ = 0;  // 1/360 inch
  std::int64_t spacing_ = kPowerOnSpacing;
  bool unidirectional_ = false;
  ReadPage page_;
};

}  // namespace

ReadPage read_page(std::span<const std::uint8_t> bytes, Density density, std::size_t width, std::size_t height) {
  return Reader(bytes, density, width, height).read();
}

std::vector<std::uint8_t> encode_page(const PageFormat& format,
                                      const std::vector<std::vector<std::uint8_t>>& rows) {
  BandEncoder encoder(format);
  std::vector<std::uint8_t> out;
  // Copies each span before the encoder is called again, so none has to stay valid across calls.
  const auto keep = [&out](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  keep(encoder.start_page());
  for (const auto& row : rows) keep(encoder.add_row(row));
  keep(encoder.end_page());
  return out;
}

}  // namespace kanaprint::app::tests
