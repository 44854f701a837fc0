// SPDX-License-Identifier: Apache-2.0
#include "tests/support/job_bytes.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace kanaprint::tests {
namespace {

// FS & or FS . at `i`: the kanji-mode commands.
bool is_kanji_command(std::span<const std::uint8_t> body, std::size_t i) {
  // Callers pass an `i` inside the body; only the byte after it may be missing, and then the
  // answer is false.
  return body[i] == 0x1C && i + 1 < body.size() && (body[i + 1] == '&' || body[i + 1] == '.');
}

}  // namespace

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string s;
  // Room for exactly a space, two digits and the terminating null.
  char buf[4];
  for (const std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", b);
    s += buf;
  }
  return s;
}

// Any white space parts the bytes, and an empty text gives an empty string. A word that does not
// start as a hex number makes std::stoi throw, which fails the test that holds the typing error.
std::string unhex(const char* text) {
  std::string s;
  std::istringstream in(text);
  std::string word;
  while (in >> word) s.push_back(static_cast<char>(std::stoi(word, nullptr, 16)));
  return s;
}

std::string repeat(const std::string& s, std::size_t times) {
  std::string r;
  r.reserve(s.size() * times);
  for (std::size_t i = 0; i < times; ++i) r += s;
  return r;
}

std::string around(std::span<const std::uint8_t> bytes, std::size_t at) {
  // `at` is unsigned, so at - 8 would wrap round for the first eight bytes. The outer min covers
  // an `at` past the end, which gives empty brackets. With 22 bytes and `at` 20, the window runs
  // from 12 to 22 and shows ten bytes.
  const std::size_t from = std::min(at < 8 ? 0 : at - 8, bytes.size());
  const std::size_t to = std::min(bytes.size(), from + 16);
  return "[" + hex(bytes.subspan(from, to - from)) + "] from byte " + std::to_string(from);
}

std::string difference(std::span<const std::uint8_t> want, std::span<const std::uint8_t> got) {
  // The form with both ends stops at the end of the shorter side. If `got` is the first 3 of 5
  // wanted bytes, they part at byte 3, and only reaching both ends together counts as equal.
  const auto [w, g] = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
  if (w == want.end() && g == got.end()) return {};
  const auto at = static_cast<std::size_t>(w - want.begin());
  return std::to_string(got.size()) + " bytes where " + std::to_string(want.size()) +
         " were expected, parting at byte " + std::to_string(at) + ": expected " +
         around(want, at) + ", got " + around(got, at);
}

// "a\nb" gives "a\n" and "b", "a\n" gives one line, and an empty text gives none, so joining the
// lines always gives the text back.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    lines.push_back(text.substr(start, lf + 1 - start));
    start = lf + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string tab_stops() {
  return unhex(
      "1B 44 08 10 18 20 28 30 38 40 48 50 58 60 68 70 78 80 88 90 98 A0 A8 B0 B8 C0 C8 D0 D8 "
      "E0 E8 F0 F8 00 00 "
      "1B 42 08 10 18 20 28 30 38 40 48 50 58 60 68 70 78 80 00");
}

// 23 bytes of commands, then the 54 of the tab stops.
std::string default_prologue() {
  return unhex("1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50") +
         tab_stops();
}

std::string body_to_euc(const std::string& body) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  std::string euc;
  bool kanji = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (is_kanji_command(bytes, i)) {
      // The increment steps over the command's second byte, so neither byte of it reaches the
      // text.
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

std::string euc_sjis_difference(const std::string& text, const std::string& euc, const std::string& sjis) {
  const auto text_lines = lines_of(text), euc_lines = lines_of(euc), sjis_lines = lines_of(sjis);
  // The counts must agree first, since the loop below uses one index for all three lists.
  if (euc_lines.size() != text_lines.size() || sjis_lines.size() != text_lines.size()) {
    return std::to_string(euc_lines.size()) + " EUC-JP and " + std::to_string(sjis_lines.size()) +
           " Shift_JIS lines for " + std::to_string(text_lines.size()) + " lines of text";
  }
  for (std::size_t i = 0; i < text_lines.size(); ++i) {
    // EF BD and EF BE lead the UTF-8 forms of U+FF40 to U+FFBF, the range that holds the
    // half-width katakana; a line with any character from it is not compared.
    const bool half_width = text_lines[i].find("\xEF\xBD") != std::string::npos ||
                            text_lines[i].find("\xEF\xBE") != std::string::npos;
    if (!half_width && sjis_lines[i] != euc_lines[i]) {
      return "line " + std::to_string(i) + ": EUC-JP " + hex(euc_lines[i]) + ", Shift_JIS " + hex(sjis_lines[i]);
    }
  }
  return {};
}

std::size_t control_in_kanji_run(std::span<const std::uint8_t> body) {
  bool kanji = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (is_kanji_command(body, i)) {
      kanji = body[++i] == '&';
      continue;
    }
    // The test looks at single bytes, not pairs, so it finds a bad byte in either half of a
    // character.
    if (kanji && (body[i] < 0x21 || body[i] > 0x7E)) return i;
  }
  return std::string::npos;
}

}  // namespace kanaprint::tests
