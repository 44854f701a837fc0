// SPDX-License-Identifier: Apache-2.0
// libFuzzer target of the printer application's picture path: any page
// through the band encoder reads back dot for dot, with only the commands
// the encoder may write, no adjacent dots at hex density, and the settings
// put back at the form feed.
//
// The input: a byte of density (its low bit), two of width (1..4896 dots,
// the widest carriage at 360 dpi), two of page length, then the rows, each
// (width + 7) / 8 bytes; the last row may be short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "tests/app/band_reading.h"
#include "app/bit_image.h"

namespace {

using kanaprint::app::Density;
using kanaprint::app::PageFormat;

[[noreturn]] void broken() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::span<const std::uint8_t> input(data, size);
  PageFormat format;
  format.density = (input[0] & 1) != 0 ? Density::k360 : Density::k180;
  format.width = 1 + static_cast<std::size_t>(input[1] | input[2] << 8) % 4896;
  format.page_length = static_cast<std::int64_t>(input[3] | input[4] << 8);
  const std::size_t row_bytes = (format.width + 7) / 8;

  std::vector<std::vector<std::uint8_t>> rows;
  for (std::size_t at = 5; at < size; at += row_bytes) {
    const auto row = input.subspan(at, std::min(row_bytes, size - at));
    rows.emplace_back(row.begin(), row.end());
  }
  const std::vector<std::uint8_t> bytes = kanaprint::app::tests::encode_page(format, rows);

  // What the printer should print: each row padded to the width, the dots
  // past the width cleared.
  for (auto& row : rows) {
    row.resize(row_bytes);
    if (format.width % 8 != 0) row.back() &= static_cast<std::uint8_t>(0xFF00u >> (format.width % 8));
  }
  const auto page = kanaprint::app::tests::read_page(bytes, format.density, format.width, rows.size());
  if (!page.error.empty() || page.rows != rows) broken();
  if (format.page_length != 0) {
    const std::int64_t want = std::min(format.page_length, kanaprint::app::kLongestPage);
    if (std::abs(page.page_length - want) > 4) broken();
  }
  return 0;
}
