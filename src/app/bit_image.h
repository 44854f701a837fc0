// SPDX-License-Identifier: Apache-2.0
// ESC/P bit images of a 1-bit page: the rows of a raster page turned into
// 24-pin bands, with blank bands fed over rather than printed.
//
// The head's 24 pins are 1/180 inch apart. At 180 dpi one pass of ESC * 39
// prints 24 rows. At 360 dpi a band is 48 rows: the even rows in one pass,
// the odd rows in a second pass 1/360 inch lower; hex density (ESC * 40)
// cannot fire a pin in two adjacent columns, so each pass is printed twice,
// the even columns and then the odd ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kanaprint::app {

enum class Density : std::uint8_t {
  k180,  // 180 x 180 dpi, ESC * 39
  k360,  // 360 x 360 dpi, ESC * 40 in two passes
};

inline constexpr std::int64_t kUnitsPerInch = 360;           // the encoder's vertical unit
inline constexpr std::int64_t kLongestPage = 22 * kUnitsPerInch;  // ESC C counts no further
inline constexpr std::int64_t kPowerOnSpacing = 60;          // 1/6 inch, after ESC @ and ESC 2

struct PageFormat {
  Density density = Density::k180;
  std::size_t width = 0;         // dots of a row; dots past it are never printed
  std::int64_t page_length = 0;  // 1/360 inch; 0 leaves the printer's page length
};

// One page. Each call returns the printer bytes it produced; they stay
// valid until the next call.
class BandEncoder {
 public:
  explicit BandEncoder(PageFormat format);

  // The page length, at the top of the page (ESC C also sets the
  // top-of-form there).
  std::span<const std::uint8_t> start_page();

  // The next row, top to bottom: bit 7 of byte 0 is the leftmost dot, 1 is
  // black. A shorter row is white past its end; bytes past the width are
  // ignored.
  std::span<const std::uint8_t> add_row(std::span<const std::uint8_t> row);

  // The last band, the settings the bands changed put back, and a form feed.
  std::span<const std::uint8_t> end_page();

 private:
  void put(std::span<const std::uint8_t> bytes);
  void put_band();
  void put_pass(std::size_t first_row, std::int64_t top);
  enum class Columns : std::uint8_t { kAll, kEven, kOdd };
  void put_image(std::size_t columns, Columns which);
  void feed_to(std::int64_t top);
  void set_spacing(std::int64_t spacing);

  PageFormat format_;
  std::size_t row_bytes_;
  std::size_t band_rows_;
  std::vector<std::uint8_t> rows_;     // the band's rows, row_bytes_ each
  std::vector<std::uint8_t> columns_;  // a pass: three bytes a column, top pin first
  std::vector<std::uint8_t> out_;
  std::size_t filled_ = 0;         // rows of the band so far
  std::int64_t band_top_ = 0;      // 1/360 inch below the page top
  std::int64_t head_ = 0;          // where the top pin is, 1/360 inch below the page top
  std::int64_t spacing_ = kPowerOnSpacing;  // line spacing in effect, 1/360 inch
  bool unidirectional_ = false;
};

// The ESC C sequence that gives a page `length` (1/360 inch, at most 22
// inches): whole inches where it is, otherwise n lines of a spacing set
// for it, the pair whose product comes nearest. Returns the spacing it
// set, or 0 when it set none.
std::int64_t put_page_length(std::int64_t length, std::vector<std::uint8_t>& out);

}  // namespace kanaprint::app
