// SPDX-License-Identifier: Apache-2.0
#include "body/hex_line.h"

namespace kanaprint {
namespace {

// The value of a hex digit, or -1.
constexpr int hex_digit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::size_t hex_line_to_bytes(std::uint8_t* dst, std::span<const std::uint8_t> line) {
  std::size_t n = 0;
  // Pairs start at index 2 while the pair's first index is below the line
  // feed's. dst[n] lies before line[2 + 2n], so decoding in place is safe.
  for (std::size_t i = 2; i + 1 < line.size(); i += 2) {
    const int high = hex_digit(line[i]);
    const int low = hex_digit(line[i + 1]);
    if (high < 0 || low < 0) return 0;
    dst[n++] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return n;
}

}  // namespace kanaprint
