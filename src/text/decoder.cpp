// SPDX-License-Identifier: Apache-2.0
// The decoders: one loop per encoding with a branch on the lead byte, every
// byte range given an outcome. A byte that starts no character of the
// encoding is one invalid character; a lead byte whose next byte does not
// fit is one too, and that next byte is read again on its own, so a line
// feed is never taken into a character.
#include "text/decoder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/bytes.h"
#include "base/sjis.h"
#include "printer/jis0208.h"
#include "text/utf8.h"

namespace kanaprint::text {
namespace {

struct ExtensionRow {
  std::uint8_t row;
  char16_t cells[94];
};

#include "text/decode_tables.inc"

constexpr bool in(std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; }

char32_t cell_in(std::span<const ExtensionRow> rows, std::uint8_t row, std::uint8_t cell) {
  if (!in(cell, 0x21, 0x7E)) return 0;
  for (const ExtensionRow& r : rows) {
    if (r.row == row) return r.cells[cell - 0x21];
  }
  return 0;
}

constexpr std::uint8_t kShiftOut = 0x0E;  // SO: JIS X 0201 katakana follow
constexpr std::uint8_t kShiftIn = 0x0F;   // SI: back to the designated set
constexpr std::uint8_t kSs2 = 0x8E;       // EUC-JP single shift 2: half-width katakana
constexpr std::uint8_t kSs3 = 0x8F;       // EUC-JP single shift 3: JIS X 0212
constexpr char32_t kHalfWidthKatakana = 0xFF61;  // JIS X 0201 katakana A1..DF, in order

// A JIS X 0208 code, else one of the Windows rows that EUC-JP and
// Shift_JIS texts from other systems carry.
char32_t two_byte_character(std::uint8_t row, std::uint8_t cell) {
  const char32_t c = printer::jis0208_character(row, cell);
  return c != 0 ? c : windows_character(row, cell);
}

char32_t or_invalid(char32_t c) { return c != 0 ? c : kInvalid; }

struct Designation {
  const char* after_esc;
  JisSet set;
};

// The designations of G0 that ISO-2022-JP, -1, -2 and -3 use.
constexpr std::ptrdiff_t kMaxIntermediates = 3;

constexpr Designation kDesignations[] = {
    {"(B", JisSet::kAscii},    {"(J", JisSet::kRoman},    {"(H", JisSet::kAscii},
    {"(I", JisSet::kKana},     {"$@", JisSet::kJis0208},  {"$B", JisSet::kJis0208},
    {"$(@", JisSet::kJis0208}, {"$(B", JisSet::kJis0208}, {"$(O", JisSet::kJis0208},
    {"$(Q", JisSet::kJis0208}, {"$(D", JisSet::kJis0212}, {"$(P", JisSet::kForeign},
    {"$A", JisSet::kForeign},  {"$(C", JisSet::kForeign},
};

}  // namespace

char32_t jis0212_character(std::uint8_t row, std::uint8_t cell) { return cell_in(kJis0212Rows, row, cell); }

char32_t windows_character(std::uint8_t row, std::uint8_t cell) { return cell_in(kWindowsRows, row, cell); }

std::size_t Decoder::decode(std::span<const std::uint8_t> input, char32_t* out) {
  char32_t* o = out;
  // A character kept from the block before is completed from this one.
  while (kept_size_ != 0 && !input.empty()) {
    std::uint8_t joined[sizeof kept_];
    const std::size_t take = std::min(input.size(), sizeof joined - kept_size_);
    std::memcpy(joined, kept_, kept_size_);
    std::memcpy(joined + kept_size_, input.data(), take);
    const std::size_t used = run({joined, kept_size_ + take}, o, false);
    if (used >= kept_size_) {
      input = input.subspan(used - kept_size_);
      kept_size_ = 0;
      break;
    }
    if (used == 0) {  // still cut off: every byte of this block is kept
      std::memcpy(kept_ + kept_size_, input.data(), take);
      kept_size_ += take;
      input = input.subspan(take);
      continue;
    }
    std::memmove(kept_, kept_ + used, kept_size_ - used);
    kept_size_ -= used;
  }
  if (kept_size_ == 0 && !input.empty()) {
    const std::size_t used = run(input, o, false);
    kept_size_ = input.size() - used;
    std::memcpy(kept_, input.data() + used, kept_size_);
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t Decoder::finish(char32_t* out) {
  char32_t* o = out;
  run({kept_, kept_size_}, o, true);
  kept_size_ = 0;
  return static_cast<std::size_t>(o - out);
}

std::size_t Decoder::run(std::span<const std::uint8_t> text, char32_t*& o, bool last) {
  const std::uint8_t* const begin = text.data();
  const std::uint8_t* p = begin;
  const std::uint8_t* const end = begin + text.size();
  // Whether `n` bytes are there; false stops the loop before a cut-off
  // character unless the text ends here, where it is one invalid character.
  const auto have = [&](std::ptrdiff_t n) { return end - p >= n; };

  switch (encoding_) {
    case Encoding::kUtf8:
      while (p < end) {
        const std::uint8_t b = *p;
        if (b < 0x80) {
          *o++ = b;
          ++p;
          continue;
        }
        // Three bytes (kana and kanji) without the table walk.
        if (in(b, 0xE1, 0xEC) && have(3) && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
          *o++ = static_cast<char32_t>((b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu));
          p += 3;
          continue;
        }
        const Utf8Step step = utf8_step({p, end});
        if (step.cut && !last) return static_cast<std::size_t>(p - begin);
        *o++ = step.valid ? utf8_value({p, step.length}) : kInvalid;
        p += step.length;
      }
      break;

    case Encoding::kEucJp:
      while (p < end) {
        const std::uint8_t b = *p;
        if (b < 0x80) {
          *o++ = b;
          ++p;
          continue;
        }
        const std::ptrdiff_t need = b == kSs3 ? 3 : in(b, 0xA1, 0xFE) || b == kSs2 ? 2 : 1;
        if (!have(need)) {
          if (!last) return static_cast<std::size_t>(p - begin);
          *o++ = kInvalid;
          ++p;
          continue;
        }
        if (in(b, 0xA1, 0xFE) && in(p[1], 0xA1, 0xFE)) {
          *o++ = or_invalid(two_byte_character(b & 0x7F, p[1] & 0x7F));
          p += 2;
        } else if (b == kSs2 && in(p[1], 0xA1, 0xDF)) {
          *o++ = kHalfWidthKatakana + (p[1] - 0xA1u);
          p += 2;
        } else if (b == kSs3 && in(p[1], 0xA1, 0xFE) && in(p[2], 0xA1, 0xFE)) {
          *o++ = or_invalid(jis0212_character(p[1] & 0x7F, p[2] & 0x7F));
          p += 3;
        } else {  // 80..8D, 90..A0, FF, or a lead byte without its next bytes
          *o++ = kInvalid;
          ++p;
        }
      }
      break;

    case Encoding::kShiftJis:
      while (p < end) {
        const std::uint8_t b = *p;
        if (b < 0x80) {
          *o++ = b;
          ++p;
          continue;
        }
        if (in(b, 0xA1, 0xDF)) {
          *o++ = kHalfWidthKatakana + (b - 0xA1u);
          ++p;
          continue;
        }
        const bool lead = sjis::is_windows_lead(b);
        if (lead && !have(2)) {
          if (!last) return static_cast<std::size_t>(p - begin);
          *o++ = kInvalid;
          ++p;
          continue;
        }
        if (!lead || !sjis::is_trail(p[1])) {  // 80, A0, FD..FF, or a lead byte before a byte of no pair
          *o++ = kInvalid;
          ++p;
          continue;
        }
        // The user-defined area holds no character.
        const sjis::Pair pair = sjis::to_jis(b, p[1]);
        *o++ = or_invalid(sjis::is_user_area_lead(b) ? 0 : two_byte_character(pair.row, pair.cell));
        p += 2;
      }
      break;

    case Encoding::kJis:
      while (p < end) {
        const std::uint8_t b = *p;
        if (b == kEsc) {
          // ESC, intermediate bytes 20..2F, a final byte 30..7E. No
          // designation has more than kMaxIntermediates: after them the
          // ESC is decided without waiting, so a sequence kept for the
          // next block always fits.
          const std::uint8_t* f = p + 1;
          while (f < end && f - p <= kMaxIntermediates && in(*f, 0x20, 0x2F)) ++f;
          if (f == end && !last) return static_cast<std::size_t>(p - begin);
          const bool intermediates = f > p + 1;
          if (f < end && !intermediates && *f == 'N') {  // single shift 2: one character of G2
            if (end - f >= 2) {
              *o++ = g2_latin1_ && in(f[1], 0x20, 0x7F) ? char32_t{f[1]} | 0x80u : kInvalid;
              p = f + 2;
              continue;
            }
            if (!last) return static_cast<std::size_t>(p - begin);
          }
          if (f == end || !intermediates || !in(*f, 0x30, 0x7E)) {
            *o++ = kEsc;  // no designation: the ESC is a control like any other
            ++p;
            continue;
          }
          const std::string_view sequence(reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(f - p));
          const auto found = std::find_if(std::begin(kDesignations), std::end(kDesignations),
                                          [&](const Designation& d) { return sequence == d.after_esc; });
          if (found != std::end(kDesignations)) {
            g0_ = found->set;
          } else if (p[1] == '(') {
            g0_ = JisSet::kForeign;  // another single-byte set: its characters are read as pairs of nothing
          } else if (p[1] == '.') {
            g2_latin1_ = *f == 'A';
          }
          p = f + 1;
          continue;
        }
        if (b == kShiftOut || b == kShiftIn) {
          shifted_ = b == kShiftOut;
          ++p;
          continue;
        }
        if (b <= 0x20 || b == 0x7F) {  // controls and the space, in every set
          *o++ = b;
          ++p;
          continue;
        }
        if (b >= 0x80) {  // eight-bit katakana
          *o++ = in(b, 0xA1, 0xDF) ? kHalfWidthKatakana + (b - 0xA1u) : kInvalid;
          ++p;
          continue;
        }
        if (shifted_ || g0_ == JisSet::kKana) {
          *o++ = b <= 0x5F ? kHalfWidthKatakana + (b - 0x21u) : kInvalid;
          ++p;
          continue;
        }
        if (g0_ == JisSet::kAscii || g0_ == JisSet::kRoman) {
          *o++ = g0_ == JisSet::kRoman && b == 0x5C ? U'¥' : g0_ == JisSet::kRoman && b == 0x7E ? U'‾' : b;
          ++p;
          continue;
        }
        if (!have(2)) {
          if (!last) return static_cast<std::size_t>(p - begin);
          *o++ = kInvalid;
          ++p;
          continue;
        }
        if (!in(p[1], 0x21, 0x7E)) {  // a torn pair: the byte after it is read on its own
          *o++ = kInvalid;
          ++p;
          continue;
        }
        const char32_t c = g0_ == JisSet::kJis0208 ? printer::jis0208_character(b, p[1])
                           : g0_ == JisSet::kJis0212 ? jis0212_character(b, p[1])
                                                     : 0;
        *o++ = or_invalid(c);
        p += 2;
      }
      break;

    case Encoding::kUtf16Be:
    case Encoding::kUtf16Le: {
      const bool big = encoding_ == Encoding::kUtf16Be;
      const auto unit = [big](const std::uint8_t* u) {
        return static_cast<char32_t>(big ? u[0] << 8 | u[1] : u[1] << 8 | u[0]);
      };
      while (p < end) {
        if (!have(2)) {
          if (!last) return static_cast<std::size_t>(p - begin);
          *o++ = kInvalid;
          ++p;
          continue;
        }
        const char32_t u = unit(p);
        if (u < 0xD800 || u > 0xDFFF) {
          *o++ = u;
          p += 2;
          continue;
        }
        if (u <= 0xDBFF && !have(4) && !last) return static_cast<std::size_t>(p - begin);
        const char32_t low = u <= 0xDBFF && have(4) ? unit(p + 2) : 0;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          *o++ = 0x10000 + ((u - 0xD800) << 10 | (low - 0xDC00));
          p += 4;
        } else {  // an unpaired surrogate
          *o++ = kInvalid;
          p += 2;
        }
      }
      break;
    }

    case Encoding::kUtf32Be:
    case Encoding::kUtf32Le: {
      const bool big = encoding_ == Encoding::kUtf32Be;
      while (p < end) {
        if (!have(4)) {
          if (!last) return static_cast<std::size_t>(p - begin);
          *o++ = kInvalid;
          p = end;
          continue;
        }
        const std::uint32_t v = big ? std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]
                                    : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        *o++ = v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) ? kInvalid : v;
        p += 4;
      }
      break;
    }

    case Encoding::kLatin1:
      for (; p < end; ++p) *o++ = *p;
      break;
  }
  return static_cast<std::size_t>(p - begin);
}

}  // namespace kanaprint::text
