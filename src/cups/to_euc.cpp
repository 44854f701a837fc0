// SPDX-License-Identifier: Apache-2.0
// The conversions to EUC-JP. Each is one loop over the text with a branch
// on the byte at hand; the output is gathered in a small block and handed to
// the buffer a block at a time.
#include "cups/to_euc.h"

#include <cerrno>
#include <cstring>

#include "text/utf8.h"
#include "printer/jis0208.h"

namespace kanaprint {
namespace {

using printer::is_jis0208;
using text::utf8_step;
using text::Utf8Step;

// 〓, JIS 22 2E, as EUC-JP bytes.
constexpr std::uint8_t kGetaEuc[] = {0xA2, 0xAE};

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kShiftOut = 0x0E;  // SO: JIS X 0201 katakana follow
constexpr std::uint8_t kShiftIn = 0x0F;   // SI: back to the designated set
constexpr std::uint8_t kSs2 = 0x8E;       // EUC-JP single shift 2: half-width katakana

constexpr bool is_half_width_kana(std::uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

// Gathers output bytes; false once memory ran out.
class EucOut {
 public:
  explicit EucOut(ByteBuffer& out) : out_(out) {}
  bool put(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > sizeof block_ - used_ && !flush()) return false;
    if (bytes.size() > sizeof block_) return out_.append(bytes);
    std::memcpy(block_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
  }
  bool put_byte(std::uint8_t b) { return put({&b, 1}); }
  bool put_pair(std::uint8_t first, std::uint8_t second) {
    const std::uint8_t pair[] = {first, second};
    return put(pair);
  }
  bool put_geta() { return put(kGetaEuc); }
  // The JIS pair as EUC-JP when JIS X 0208 defines it; else the geta mark.
  bool put_jis(std::uint8_t row, std::uint8_t cell) {
    if (!is_jis0208(row, cell)) return put_geta();
    return put_pair(static_cast<std::uint8_t>(row | 0x80), static_cast<std::uint8_t>(cell | 0x80));
  }
  bool put_kana(std::uint8_t b) { return put_pair(kSs2, b); }  // b in A1..DF
  bool flush() {
    const bool ok = out_.append({block_, used_});
    used_ = 0;
    return ok;
  }

 private:
  ByteBuffer& out_;
  std::uint8_t block_[4096];
  std::size_t used_ = 0;
};

// Whether `bytes` (from an iconv conversion to EUC-JP) is one character the
// printer holds: a single byte, a JIS X 0208 pair, or a half-width katakana.
bool printer_holds(const std::uint8_t* bytes, std::size_t n) {
  if (n == 1) return bytes[0] < 0x80;
  if (n != 2) return false;  // JIS X 0212 (8F and a pair) or nothing
  if (bytes[0] == kSs2) return is_half_width_kana(bytes[1]);
  return bytes[0] >= 0xA1 && bytes[1] >= 0xA1 &&
         is_jis0208(static_cast<std::uint8_t>(bytes[0] & 0x7F), static_cast<std::uint8_t>(bytes[1] & 0x7F));
}

// One character through `cd` into `dst` (room for 2); 0 when the conversion
// fails or gives something the printer does not hold.
std::size_t iconv_char(iconv_t cd, std::span<const std::uint8_t> ch, std::uint8_t* dst) {
  std::uint8_t in[4];
  std::memcpy(in, ch.data(), ch.size());
  std::uint8_t result[8];
  char* in_at = reinterpret_cast<char*>(in);
  char* out_at = reinterpret_cast<char*>(result);
  std::size_t in_left = ch.size(), out_left = sizeof result;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // every character from the initial state
  if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
    return 0;
  const auto n = sizeof result - out_left;
  if (!printer_holds(result, n)) return 0;
  std::memcpy(dst, result, n);
  return n;
}

}  // namespace

Utf8ToEuc::Utf8ToEuc()
    : euc_(iconv_open("EUC-JP", "UTF-8")), windows_(iconv_open("EUC-JP-MS", "UTF-8")) {}

Utf8ToEuc::~Utf8ToEuc() {
  if (euc_ != kNone) iconv_close(euc_);
  if (windows_ != kNone) iconv_close(windows_);
}

std::size_t Utf8ToEuc::convert_char(std::span<const std::uint8_t> ch, std::uint8_t* dst) {
  const std::size_t n = iconv_char(euc_, ch, dst);
  if (n != 0 || windows_ == kNone) return n;
  return iconv_char(windows_, ch, dst);
}

bool Utf8ToEuc::convert(std::span<const std::uint8_t> text, ByteBuffer& out) {
  static constexpr std::uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
  if (text.size() >= 3 && std::memcmp(text.data(), kByteOrderMark, 3) == 0) text = text.subspan(3);
  EucOut euc(out);
  while (!text.empty()) {
    // ASCII is the same in both forms: a run of it is copied whole.
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    if (ascii != 0) {
      if (!euc.put(text.first(ascii))) return false;
      text = text.subspan(ascii);
      continue;
    }
    const Utf8Step step = utf8_step(text);
    std::uint8_t bytes[2];
    const std::size_t n = step.valid ? convert_char(text.first(step.length), bytes) : 0;
    if (!(n != 0 ? euc.put({bytes, n}) : euc.put_geta())) return false;
    text = text.subspan(step.length);
  }
  return euc.flush();
}

// Shift_JIS packs two JIS rows under one lead byte. Lead bytes 81..9F and
// E0..EF stand for the row pairs from 21 22 (row bytes) upwards: the odd row
// byte is 2 * (lead - 71) + 1, or 2 * (lead - B1) + 1 from E0 on. Second
// bytes 40..7E and 80..9E (7F is not used, so those above it are taken one
// lower) give the cells 21..7E of the odd row, 9F..FC the cells 21..7E of
// the even row after it.
bool sjis_to_euc(std::span<const std::uint8_t> text, ByteBuffer& out) {
  EucOut euc(out);
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t b = text[i];
    if (b < 0x80) {
      if (!euc.put_byte(b)) return false;
      ++i;
      continue;
    }
    if (is_half_width_kana(b)) {
      if (!euc.put_kana(b)) return false;
      ++i;
      continue;
    }
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    const std::uint8_t t = i + 1 < text.size() ? text[i + 1] : 0;
    const bool trail = (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
    if (!lead || !trail) {  // 80, A0, FD..FF, or a lead byte without its second byte
      if (!euc.put_geta()) return false;
      ++i;
      continue;
    }
    i += 2;
    if (b >= 0xF0) {  // the user-defined area: no JIS X 0208 code
      if (!euc.put_geta()) return false;
      continue;
    }
    int row = 2 * (b <= 0x9F ? b - 0x71 : b - 0xB1) + 1;
    int cell = t > 0x7F ? t - 1 : t;
    if (cell >= 0x9E) {
      cell -= 0x7D;
      ++row;
    } else {
      cell -= 0x1F;
    }
    if (!euc.put_jis(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell))) return false;
  }
  return euc.flush();
}

namespace {

// What the bytes 21..7E stand for under the designation in force.
enum class JisSet : std::uint8_t {
  Ascii,    // ESC ( B, ESC ( J, ESC ( H: single bytes as they are
  Kana,     // ESC ( I: JIS X 0201 katakana
  Kanji,    // ESC $ @, ESC $ B, ESC $ ( B, ESC $ ( O, ESC $ ( Q: pairs of JIS X 0208
  Foreign1, // another single-byte set: each byte is a character the printer lacks
  Foreign2, // another two-byte set (JIS X 0212, JIS X 0213 plane 2, ...)
};

struct Designation {
  const char* bytes;  // after ESC
  JisSet set;
};

// Designations of G0, longest first where one begins another.
constexpr Designation kDesignations[] = {
    {"$(@", JisSet::Kanji},  {"$(B", JisSet::Kanji},  {"$(O", JisSet::Kanji},
    {"$(Q", JisSet::Kanji},  {"$@", JisSet::Kanji},   {"$B", JisSet::Kanji},
    {"(B", JisSet::Ascii},   {"(J", JisSet::Ascii},   {"(H", JisSet::Ascii},
    {"(I", JisSet::Kana},
};

// The escape sequence at `text` (which starts with ESC) by the ISO 2022
// form ESC, intermediate bytes 20..2F, a final byte 30..7E. Returns its
// length, 0 when it is not complete; `set` receives the set it designates
// to G0, left alone for a sequence that designates nothing there.
std::size_t escape_sequence(std::span<const std::uint8_t> text, JisSet& set) {
  std::size_t n = 1;
  while (n < text.size() && text[n] >= 0x20 && text[n] <= 0x2F) ++n;
  if (n == 1 || n == text.size() || text[n] < 0x30 || text[n] > 0x7E) return 0;
  ++n;
  const auto* after = reinterpret_cast<const char*>(text.data() + 1);
  const std::size_t length = n - 1;
  for (const Designation& d : kDesignations) {
    if (std::strlen(d.bytes) == length && std::memcmp(d.bytes, after, length) == 0) {
      set = d.set;
      return n;
    }
  }
  if (after[0] == '(') set = JisSet::Foreign1;                        // ESC ( F
  else if (after[0] == '$' && (length == 2 || after[1] == '(')) set = JisSet::Foreign2;  // ESC $ F, ESC $ ( F
  return n;  // ESC & @ and designations of G1..G3 change nothing here
}

}  // namespace

bool jis_to_euc(std::span<const std::uint8_t> text, ByteBuffer& out) {
  EucOut euc(out);
  JisSet set = JisSet::Ascii;
  bool shifted = false;  // between SO and SI: katakana
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t b = text[i];
    if (b == kEsc) {
      const std::size_t n = escape_sequence(text.subspan(i), set);
      if (n != 0) {
        i += n;
        continue;
      }
    }
    if (b == kShiftOut || b == kShiftIn) {
      shifted = b == kShiftOut;
      ++i;
      continue;
    }
    ++i;
    bool ok = true;
    if (b < 0x21 || b == 0x7F) {
      ok = euc.put_byte(b);  // controls and the blank, in every set
    } else if (b >= 0x80) {
      ok = is_half_width_kana(b) ? euc.put_kana(b) : euc.put_geta();  // 8-bit katakana
    } else if (shifted || set == JisSet::Kana) {
      ok = b <= 0x5F ? euc.put_kana(static_cast<std::uint8_t>(b + 0x80)) : euc.put_geta();
    } else if (set == JisSet::Ascii) {
      ok = euc.put_byte(b);
    } else if (set == JisSet::Foreign1) {
      ok = euc.put_geta();
    } else if (i == text.size() || text[i] < 0x21 || text[i] > 0x7E) {
      ok = euc.put_geta();  // a torn pair: the byte after it is taken on its own
    } else {
      ok = set == JisSet::Kanji ? euc.put_jis(b, text[i]) : euc.put_geta();
      ++i;
    }
    if (!ok) return false;
  }
  return euc.flush();
}

}  // namespace kanaprint
