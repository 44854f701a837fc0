// SPDX-License-Identifier: Apache-2.0
#include "body/hex_line.h"

#include <emmintrin.h>  // SSE2, part of every x86-64 processor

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

// The bytes of 32 digits, pairs from `digits`, written to `dst` (16 bytes);
// false when one of the 32 is not a digit (`dst` is then written anyway).
bool decode32(const std::uint8_t* digits, std::uint8_t* dst) {
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i five = _mm_set1_epi8(5);
  const __m128i nibbles = _mm_set1_epi16(0x00FF);
  __m128i words[2];
  __m128i valid = _mm_set1_epi8(-1);
  for (int k = 0; k < 2; ++k) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + 16 * k));
    // '0'..'9' as 0..9; 'A'..'F' and 'a'..'f' (and only they) as 0..5 once
    // the case bit is set.
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, nine), digit);
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, five), letter);
    valid = _mm_and_si128(valid, _mm_or_si128(is_digit, is_letter));
    const __m128i value = _mm_or_si128(_mm_and_si128(is_digit, digit),
                                       _mm_and_si128(is_letter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    // Each 16-bit lane holds a pair, its first digit in the low byte.
    words[k] = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, nibbles), 4), _mm_srli_epi16(value, 8));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(words[0], words[1]));
  return _mm_movemask_epi8(valid) == 0xFFFF;
}

}  // namespace

bool HexLine::feed(std::span<const std::uint8_t> digits) {
  if (malformed_ || digits.empty()) return true;
  std::size_t n = 0;
  // Decoded straight into the room held when it takes every byte the piece
  // completes, otherwise through a block on the stack appended as it fills.
  const std::span<std::uint8_t> spare = decoded_.spare();
  if (spare.size() > digits.size() / 2) {
    const Decoded result = decode(digits, spare, false, n);
    if (result == Decoded::Malformed) return malformed();
    decoded_.commit(n);
    return true;
  }
  std::uint8_t block[4096];
  switch (decode(digits, block, true, n)) {
    case Decoded::Malformed: return malformed();
    case Decoded::OutOfMemory: return false;
    case Decoded::Done: break;
  }
  return decoded_.append({block, n});
}

// Decodes the digits into `room`, from its first byte; a staged room is
// appended to the line and used again each time it fills. `n` ends as the
// count of bytes in `room` still to be taken.
HexLine::Decoded HexLine::decode(std::span<const std::uint8_t> digits, std::span<std::uint8_t> room, bool staged,
                                 std::size_t& n) {
  std::uint8_t* const block = room.data();
  const std::size_t size = room.size();
  std::size_t i = 0;
  if (high_ >= 0) {  // the low digit of a pair begun in the last piece
    const int low = kHexDigits[digits[0]];
    if (low < 0) return Decoded::Malformed;
    block[n++] = static_cast<std::uint8_t>(high_ << 4 | low);
    high_ = -1;
    i = 1;
  }
  const std::size_t first = i;
  const std::size_t pairs_end = i + (digits.size() - i) / 2 * 2;
  while (i < pairs_end) {
    if (staged && n == size) {
      if (!decoded_.append({block, n})) return Decoded::OutOfMemory;
      n = 0;
    }
    // Sixteen pairs at a time; the last sixteen of a shorter rest are taken
    // with pairs decoded before them, which come out the same again.
    if (size - n >= 16 && pairs_end - i >= 32) {
      if (!decode32(digits.data() + i, block + n)) return Decoded::Malformed;
      n += 16;
      i += 32;
      continue;
    }
    const std::size_t back = (i + 32 - pairs_end) / 2;
    if (pairs_end >= first + 32 && n >= back && size - (n - back) >= 16) {
      if (!decode32(digits.data() + pairs_end - 32, block + n - back)) return Decoded::Malformed;
      n += 16 - back;
      i = pairs_end;
      continue;
    }
    const int high = kHexDigits[digits[i]];
    const int low = kHexDigits[digits[i + 1]];
    if ((high | low) < 0) return Decoded::Malformed;
    block[n++] = static_cast<std::uint8_t>(high << 4 | low);
    i += 2;
  }
  if (i < digits.size()) {  // the high digit of a pair that ends in the next piece
    high_ = kHexDigits[digits[i]];
    if (high_ < 0) return Decoded::Malformed;
  }
  return Decoded::Done;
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
