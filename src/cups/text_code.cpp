// SPDX-License-Identifier: Apache-2.0
// Encoding detection. Each reading of the text is scored by one pass: bytes
// that fit no character the printer holds (invalid sequences and codes that
// JIS X 0208 leaves undefined), and kana. Real Japanese text read in its own
// encoding has no misfits and many kana; read in the other, EUC-JP gives
// invalid bytes for every Shift_JIS kana lead byte (82, 83), and Shift_JIS
// reads EUC-JP kana as runs of half-width katakana, which are no kana here.
#include "cups/text_code.h"

#include <cstddef>

#include "text/utf8.h"
#include "printer/jis0208.h"

namespace kanaprint {
namespace {

using printer::is_jis0208;
using text::utf8_step;
using text::Utf8Step;

constexpr std::uint8_t kEsc = 0x1B;

struct Fit {
  std::size_t misfits = 0;  // bytes or sequences that are no character the printer holds
  std::size_t kana = 0;     // hiragana and katakana, half-width katakana not counted
};

// Whether `a` is the better reading of the two.
bool better(const Fit& a, const Fit& b) {
  if (a.misfits != b.misfits) return a.misfits < b.misfits;
  return a.kana > b.kana;
}

constexpr bool in(std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; }

// Scores a JIS pair: kana rows 4 and 5 count, undefined codes are misfits.
void score_jis(Fit& fit, int row, int cell) {
  if (!is_jis0208(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell))) ++fit.misfits;
  else if (row == 0x24 || row == 0x25) ++fit.kana;
}

Fit fit_euc(std::span<const std::uint8_t> t) {
  Fit fit;
  for (std::size_t i = 0; i < t.size();) {
    const std::uint8_t b = t[i];
    const std::uint8_t b1 = i + 1 < t.size() ? t[i + 1] : 0;
    const std::uint8_t b2 = i + 2 < t.size() ? t[i + 2] : 0;
    if (b < 0x80) {
      ++i;
    } else if (b == 0x8E && in(b1, 0xA1, 0xDF)) {  // half-width katakana
      i += 2;
    } else if (b == 0x8F && in(b1, 0xA1, 0xFE) && in(b2, 0xA1, 0xFE)) {  // JIS X 0212
      i += 3;
    } else if (in(b, 0xA1, 0xFE) && in(b1, 0xA1, 0xFE)) {
      score_jis(fit, b & 0x7F, b1 & 0x7F);
      i += 2;
    } else {
      ++fit.misfits;
      ++i;
    }
  }
  return fit;
}

Fit fit_sjis(std::span<const std::uint8_t> t) {
  Fit fit;
  for (std::size_t i = 0; i < t.size();) {
    const std::uint8_t b = t[i];
    const std::uint8_t b1 = i + 1 < t.size() ? t[i + 1] : 0;
    const bool lead = in(b, 0x81, 0x9F) || in(b, 0xE0, 0xFC);
    const bool trail = in(b1, 0x40, 0x7E) || in(b1, 0x80, 0xFC);
    if (b < 0x80) {
      ++i;
    } else if (in(b, 0xA1, 0xDF)) {  // half-width katakana
      ++i;
    } else if (lead && trail) {
      // The row and cell as the conversion derives them (see sjis_to_euc).
      int row = 2 * (b <= 0x9F ? b - 0x71 : b - 0xB1) + 1;
      int cell = b1 > 0x7F ? b1 - 1 : b1;
      if (cell >= 0x9E) {
        cell -= 0x7D;
        ++row;
      } else {
        cell -= 0x1F;
      }
      if (b >= 0xF0) ++fit.misfits;  // the user-defined area
      else score_jis(fit, row, cell);
      i += 2;
    } else {
      ++fit.misfits;
      ++i;
    }
  }
  return fit;
}

// A character cut off by the end of the text is no misfit: the text may be
// the front of a longer one.
Fit fit_utf8(std::span<const std::uint8_t> t) {
  Fit fit;
  for (std::size_t i = 0; i < t.size();) {
    const Utf8Step step = utf8_step(t.subspan(i));
    if (!step.valid && !(step.cut && i + step.length == t.size())) {
      ++fit.misfits;
    } else if (step.length == 3 && t[i] == 0xE3 && in(t[i + 1], 0x81, 0x83)) {
      ++fit.kana;  // U+3041..U+30FF, hiragana and katakana: E3 81 81 .. E3 83 BF
    }
    i += step.length;
  }
  return fit;
}

// A designation that only Japanese ISO-2022 text carries.
bool japanese_designation(std::span<const std::uint8_t> t, std::size_t i) {
  if (i + 2 >= t.size()) return false;
  const std::uint8_t a = t[i + 1], b = t[i + 2];
  return a == '$' || (a == '(' && (b == 'I' || b == 'J')) || (a == '&' && b == '@');
}

}  // namespace

const char* text_code_name(TextCode code) {
  switch (code) {
    case TextCode::Ascii: return "ASCII";
    case TextCode::Jis: return "JIS";
    case TextCode::Utf8: return "UTF-8";
    case TextCode::EucJp: return "EUC-JP";
    case TextCode::ShiftJis: return "Shift_JIS";
  }
  return "?";
}

TextCode detect_text_code(std::span<const std::uint8_t> text) {
  bool eight_bit = false, designation = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80) eight_bit = true;
    else if (text[i] == kEsc && japanese_designation(text, i)) designation = true;
  }
  if (!eight_bit) return designation ? TextCode::Jis : TextCode::Ascii;
  const Fit utf8 = fit_utf8(text);
  if (utf8.misfits == 0) return TextCode::Utf8;
  const Fit euc = fit_euc(text), sjis = fit_sjis(text);
  if (!better(sjis, euc) && !better(utf8, euc)) return TextCode::EucJp;
  return better(utf8, sjis) ? TextCode::Utf8 : TextCode::ShiftJis;
}

}  // namespace kanaprint
