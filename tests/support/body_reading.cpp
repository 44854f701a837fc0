// SPDX-License-Identifier: Apache-2.0
#include "support/body_reading.h"

namespace kanaprint::testing {
namespace {

// FS & or FS . at `i`: the kanji-mode commands.
bool is_kanji_command(std::span<const std::uint8_t> body, std::size_t i) {
  // The size is tested before the second byte is read, so a 1C that ends the body is no command
  // and counts as data.
  return body[i] == 0x1C && i + 1 < body.size() && (body[i + 1] == '&' || body[i + 1] == '.');
}

}  // namespace

// For example, 1C 26 30 21 1C 2E B1 gives B0 A1 8E B1: the pair gets its high bits, the two
// commands vanish, and the katakana byte gets 8E in front.
std::string body_to_euc(const std::string& body) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  std::string euc;
  bool kanji = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (is_kanji_command(bytes, i)) {
      kanji = bytes[++i] == '&';
    } else if (kanji && b != '\n' && i + 1 < bytes.size()) {
      euc += static_cast<char>(b | 0x80);
      euc += static_cast<char>(bytes[++i] | 0x80);
    } else if (b >= 0xA1 && b <= 0xDF) {
      euc += '\x8E';
      euc += static_cast<char>(b);
    } else {
      euc += static_cast<char>(b);
    }
  }
  return euc;
}

// A line feed inside a run is reported here, though body_to_euc lets it through. For 1C 26 30 21
// 0A the result is 4.
std::size_t control_in_kanji_run(std::span<const std::uint8_t> body) {
  bool kanji = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (is_kanji_command(body, i)) {
      kanji = body[++i] == '&';
      continue;
    }
    if (kanji && (body[i] < 0x21 || body[i] > 0x7E)) return i;
  }
  return std::string::npos;
}

}  // namespace kanaprint::testing
