// SPDX-License-Identifier: Apache-2.0
// Hex lines decoded against a digit-by-digit reading of the same rules: which
// bytes are digits, that a stray byte anywhere spoils the line, that an odd
// count of digits yields nothing, however the line is cut into pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "body/hex_line.h"

namespace kanaprint {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The line's bytes, or nothing when it is malformed, one digit at a time.
std::optional<Bytes> reference(const Bytes& digits) {
  const auto value = [](std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (digits.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = value(digits[i]);
    const int low = value(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

// The line fed in pieces that end at each of `cuts`.
Bytes decoded(HexLine& line, const Bytes& digits, const std::vector<std::size_t>& cuts) {
  line.clear();
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    if (cut <= from || cut >= digits.size()) continue;
    EXPECT_TRUE(line.feed({digits.data() + from, cut - from}));
    from = cut;
  }
  EXPECT_TRUE(line.feed({digits.data() + from, digits.size() - from}));
  const auto bytes = line.bytes();
  return {bytes.begin(), bytes.end()};
}

// Fed to a fresh line, and again to the same line once it holds room from
// longer lines before.
void expect_as_reference(const Bytes& digits, const std::vector<std::size_t>& cuts) {
  static HexLine used(stderr);
  const Bytes want = reference(digits).value_or(Bytes{});
  HexLine fresh(stderr);
  ASSERT_EQ(decoded(fresh, digits, cuts), want) << "length " << digits.size() << ", first cut "
                                                << (cuts.empty() ? 0 : cuts[0]);
  ASSERT_EQ(decoded(used, digits, cuts), want) << "again, length " << digits.size() << ", first cut "
                                               << (cuts.empty() ? 0 : cuts[0]);
}

// Digits of every value in both cases, a different one at each place.
Bytes digits_of(std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdefABCDEF";
  Bytes digits(size);
  for (std::size_t i = 0; i < size; ++i) digits[i] = static_cast<std::uint8_t>(kDigits[(i * 7 + i / 22) % 22]);
  return digits;
}

// Lengths around the sixteen pairs decoded at once, whole and cut at every
// place, odd lengths among them.
TEST(HexLine, EveryLengthAndCutAsTheReference) {
  for (std::size_t size = 0; size <= 100; ++size) {
    const Bytes digits = digits_of(size);
    expect_as_reference(digits, {});
    for (std::size_t cut = 1; cut < size; ++cut) expect_as_reference(digits, {cut});
  }
}

// Each byte beside the digits' ranges (and the bytes that are digits once
// their case bit or top bit is set or cleared) spoils the line wherever it
// stands.
TEST(HexLine, EveryStrayByteAtEveryPlaceSpoilsIt) {
  const std::uint8_t strays[] = {0x00, '/', ':', '@', 'G', '`', 'g', ' ', '\r', 0x10, 0x19, 0x21, 0x26,
                                 0x41 | 0x80, 0x61 | 0x80, 0xB0, 0xB9, 0xE6, 0xFF};
  for (std::size_t size : {2u, 32u, 34u, 64u, 78u}) {
    for (std::size_t at = 0; at < size; ++at) {
      for (std::uint8_t stray : strays) {
        Bytes digits = digits_of(size);
        digits[at] = stray;
        expect_as_reference(digits, {});
        expect_as_reference(digits, {1});
        expect_as_reference(digits, {size / 2 + 1});
      }
    }
  }
}

// A long line over several of the decoder's blocks, fed in pieces of odd
// and even sizes, with a stray byte near its end or none.
TEST(HexLine, LongLinesInPiecesAsTheReference) {
  for (std::size_t piece : {1u, 31u, 33u, 4095u, 8192u, 8193u, 8200u, 100000u}) {
    for (bool spoiled : {false, true}) {
      Bytes digits = digits_of(20001 * 2);
      if (spoiled) digits[digits.size() - 3] = 'x';
      std::vector<std::size_t> cuts;
      for (std::size_t cut = piece; cut < digits.size(); cut += piece) cuts.push_back(cut);
      expect_as_reference(digits, cuts);
    }
  }
}

// A line whose carried high digit is followed by a stray byte yields
// nothing, and the next line decodes afresh.
TEST(HexLine, ClearedAfterASpoiledLine) {
  HexLine line(stderr);
  const Bytes first = {'4', '1', '4'};
  const Bytes rest = {'z', '4', '2'};
  EXPECT_TRUE(line.feed(first));
  EXPECT_TRUE(line.feed(rest));
  EXPECT_TRUE(line.bytes().empty());
  line.clear();
  const Bytes next = {'4', '2'};
  EXPECT_TRUE(line.feed(next));
  ASSERT_EQ(line.bytes().size(), 1u);
  EXPECT_EQ(line.bytes()[0], 0x42);
}

}  // namespace
}  // namespace kanaprint
