// SPDX-License-Identifier: Apache-2.0
// The likelihood of a reading: a weight for each character it gives, by the
// kind of character, summed. Real Japanese text read in its own encoding
// gives kana and common kanji; read in another it gives invalid sequences,
// rare kanji, half-width katakana, Latin-1 symbols and controls.
#include "text/detect.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/bytes.h"
#include "printer/jis0208.h"
#include "text/decoder.h"

namespace kanaprint::text {
namespace {

constexpr char16_t kJoyo[] = {
#include "text/joyo_table.inc"
};

bool is_joyo(char32_t c) { return std::binary_search(std::begin(kJoyo), std::end(kJoyo), c); }

constexpr bool in(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

// A control that no text holds: anything of C0 but HT, LF, FF, CR and ESC
// (which designations use), DEL, and C1.
constexpr bool stray_control(char32_t c) {
  if (c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == kEsc) return false;
  return c < 0x20 || in(c, 0x7F, 0x9F);
}

// How much one character says for the reading: hiragana most, then
// katakana, common kanji and Japanese punctuation; rare kanji, half-width
// katakana, Latin-1 symbols and scripts foreign to Japanese text against it.
int weight(char32_t c) {
  if (c < 0x80) return stray_control(c) ? -40 : 0;
  if (c == kInvalid || in(c, 0x80, 0x9F)) return -40;
  if (in(c, 0x3041, 0x309E)) return 12;  // hiragana
  if (in(c, 0x30A1, 0x30FE)) return 8;   // katakana and the long vowel mark
  if (in(c, 0x3000, 0x303F)) return 6;   // ideographic punctuation
  if (in(c, 0xFF61, 0xFF9F)) return -1;  // half-width katakana
  if (in(c, 0xE000, 0xF8FF)) return -20;  // private use
  const printer::JisCode jis = printer::jis0208_code(c);
  if (jis >= 0x3021) {
    if (is_joyo(c)) return 6;
    return jis < 0x5021 ? 0 : -3;  // level 1 or level 2 of JIS X 0208
  }
  if (jis != 0) return in(c, 0xFF01, 0xFF5E) ? 2 : 1;  // the symbols and full-width letters
  if (in(c, 0x4E00, 0x9FFF) || in(c, 0x3400, 0x4DBF)) return -8;  // kanji that JIS X 0208 lacks
  if (in(c, 0xA0, 0xBF)) return -4;  // Latin-1 symbols
  if (in(c, 0xC0, 0xFF)) return -1;  // Latin-1 letters
  return -6;
}

struct Reading {
  Encoding encoding;
  long score = 0;
  std::size_t characters = 0;
  std::size_t bad = 0;  // invalid sequences and stray controls
};

Reading read_as(std::span<const std::uint8_t> window, Encoding encoding) {
  Reading r{encoding};
  Decoder decoder(encoding);
  std::vector<char32_t> chars(Decoder::bound(window.size()));
  // The window may cut the last character: it is not decoded, and so not held against the reading.
  const std::size_t n = decoder.decode(window, chars.data());
  r.characters = n;
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = chars[i];
    const int w = weight(c);
    r.score += w;
    if (w <= -40) ++r.bad;
    // A voiced mark after the half-width kana that take one reads as a word.
    if ((c == 0xFF9E || c == 0xFF9F) && i > 0 && in(chars[i - 1], 0xFF66, 0xFF9D)) r.score += 6;
  }
  return r;
}

struct Mark {
  const char* bytes;
  std::size_t size;
  Encoding encoding;
};

// UTF-32LE's mark begins with UTF-16LE's: it comes first.
constexpr Mark kByteOrderMarks[] = {
    {"\xFF\xFE\x00\x00", 4, Encoding::kUtf32Le}, {"\x00\x00\xFE\xFF", 4, Encoding::kUtf32Be},
    {"\xEF\xBB\xBF", 3, Encoding::kUtf8},        {"\xFF\xFE", 2, Encoding::kUtf16Le},
    {"\xFE\xFF", 2, Encoding::kUtf16Be},
};

// A designation that only Japanese ISO-2022 text carries.
bool japanese_designation(std::span<const std::uint8_t> t, std::size_t i) {
  if (i + 2 >= t.size()) return false;
  const std::uint8_t a = t[i + 1], b = t[i + 2];
  return a == '$' || (a == '(' && (b == 'I' || b == 'J')) || (a == '&' && b == '@');
}

}  // namespace

long reading_score(std::span<const std::uint8_t> window, Encoding encoding) {
  return read_as(window, encoding).score;
}

Detection detect_encoding(std::span<const std::uint8_t> window) {
  for (const Mark& m : kByteOrderMarks) {
    if (window.size() >= m.size && std::memcmp(window.data(), m.bytes, m.size) == 0) {
      return {Detection::kText, m.encoding};
    }
  }
  bool eight_bit = false, designation = false;
  std::size_t stray = 0;
  for (std::size_t i = 0; i < window.size(); ++i) {
    const std::uint8_t b = window[i];
    if (b >= 0x80) eight_bit = true;
    else if (b == kEsc && japanese_designation(window, i)) designation = true;
    else if (stray_control(b)) ++stray;
  }
  // Binary data: controls that no text holds, or invalid sequences, in one
  // character of four or more.
  const auto binary = [&window](std::size_t bad) { return bad >= 4 && bad * 4 > window.size(); };
  if (!eight_bit) {
    if (binary(stray)) return {Detection::kBinary, Encoding::kUtf8};
    return {designation ? Detection::kText : Detection::kAscii, Encoding::kJis};
  }
  // In order of preference where two readings score the same.
  const Encoding kCandidates[] = {Encoding::kUtf8, Encoding::kEucJp, Encoding::kShiftJis, Encoding::kJis,
                                  Encoding::kLatin1};
  Reading best{Encoding::kUtf8, 0, 0, window.size() + 1};
  bool first = true;
  for (const Encoding e : kCandidates) {
    if (e == Encoding::kJis && !designation) continue;
    const Reading r = read_as(window, e);
    if (first || r.score > best.score) best = r;
    first = false;
  }
  if (binary(best.bad)) return {Detection::kBinary, best.encoding};
  return {Detection::kText, best.encoding};
}

}  // namespace kanaprint::text
