// SPDX-License-Identifier: Apache-2.0
// An independent reading of the bit-image page stream, for the tests and
// the fuzz target: the commands the band encoder may write, and nothing
// else, turned back into 1-bit rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/bit_image.h"

namespace kanaprint::app::tests {

struct ReadPage {
  std::vector<std::vector<std::uint8_t>> rows;  // packed as the encoder takes them
  std::int64_t page_length = 0;                 // 1/360 inch; 0: none set
  std::string error;                            // empty: the stream read cleanly
};

// Reads one page, ended by its form feed, `width` dots wide and `height`
// rows high. Sets `error` for a byte the encoder never writes, a bit image
// of the other density, a dot outside the page, adjacent dots in a hex
// density image, a dot printed twice, a spacing or direction left changed
// at the form feed, and bytes after it.
ReadPage read_page(std::span<const std::uint8_t> bytes, Density density, std::size_t width, std::size_t height);

// The bytes of a whole page through the encoder.
std::vector<std::uint8_t> encode_page(const PageFormat& format,
                                      const std::vector<std::vector<std::uint8_t>>& rows);

// Rows of `width` dots, `height` of them, every dot from `dot(x, y)`.
template <typename Dot>
std::vector<std::vector<std::uint8_t>> make_rows(std::size_t width, std::size_t height, Dot dot) {
  std::vector<std::vector<std::uint8_t>> rows(height, std::vector<std::uint8_t>((width + 7) / 8));
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if (dot(x, y)) rows[y][x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
  return rows;
}

}  // namespace kanaprint::app::tests
