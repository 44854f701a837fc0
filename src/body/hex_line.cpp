// SPDX-License-Identifier: Apache-2.0
#include "body/hex_line.h"

#include <array>

namespace kanaprint {
namespace {

// The value of each byte as a hex digit, or -1.
constexpr auto kHexDigits = [] {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if (c >= '0' && c <= '9') table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    else if (c >= 'A' && c <= 'F') table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    else table[static_cast<std::size_t>(c)] = -1;
  }
  return table;
}();

}  // namespace

bool HexLine::feed(std::span<const std::uint8_t> digits) {
  if (malformed_ || digits.empty()) return true;
  std::uint8_t block[4096];
  std::size_t n = 0;
  std::size_t i = 0;
  if (high_ >= 0) {  // the low digit of a pair begun in the last piece
    const int low = kHexDigits[digits[0]];
    if (low < 0) return malformed();
    block[n++] = static_cast<std::uint8_t>(high_ << 4 | low);
    high_ = -1;
    i = 1;
  }
  for (; i + 1 < digits.size(); i += 2) {
    const int high = kHexDigits[digits[i]];
    const int low = kHexDigits[digits[i + 1]];
    if ((high | low) < 0) return malformed();
    block[n++] = static_cast<std::uint8_t>(high << 4 | low);
    if (n == sizeof block) {
      if (!decoded_.append({block, n})) return false;
      n = 0;
    }
  }
  if (i < digits.size()) {  // the high digit of a pair that ends in the next piece
    high_ = kHexDigits[digits[i]];
    if (high_ < 0) return malformed();
  }
  return decoded_.append({block, n});
}

// A byte that is not a digit: the line yields nothing, and the rest of it
// is not decoded.
bool HexLine::malformed() {
  malformed_ = true;
  high_ = -1;
  decoded_.clear();
  return true;
}

std::span<const std::uint8_t> HexLine::bytes() const {
  if (malformed_ || high_ >= 0) return {};
  return decoded_.bytes();
}

void HexLine::clear() {
  decoded_.clear();
  high_ = -1;
  malformed_ = false;
}

}  // namespace kanaprint
