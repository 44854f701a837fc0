// SPDX-License-Identifier: Apache-2.0
// The body converter. Each line is classified by its first bytes (hex and
// raw lines in filter mode 1), then streamed through the JIS conversion and
// the escape scan, so a line of any length needs no more than fixed buffers.
#include "body/convert_body.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/bytes.h"
#include "base/settings.h"
#include "body/blocks.h"
#include "body/runs.h"

namespace kanaprint {
namespace {

constexpr std::uint8_t kNewLine[] = {kLineFeed};
constexpr std::uint8_t kDot[] = {'.'};

// The end of a text that ends a line, converted from a padded copy: at
// least the lookahead of the blocks, which the text before it leaves when
// its blocks take up to a block more than they were given.
constexpr std::size_t kLineEnd = blocks::kLookahead + blocks::kBlock;

}  // namespace

BodyConverter::BodyConverter(int kanji_code, int filter_mode, std::FILE* err)
    : kanji_code_(kanji_code),
      escape_lines_(filter_mode == 1),
      jis_(kanji_code),
      scan_(kanji_code == kJis),
      hex_(err) {}


bool BodyConverter::feed(std::span<const std::uint8_t> input, BodyWriter& out) {
  if (input.empty()) return true;
  if (!escape_lines_) {  // no line needs to be seen whole
    line_ = input.back() == kLineFeed ? Line::Start : Line::Text;
    return put_text(input, out);
  }
  while (!input.empty()) {
    // Text lines are converted together, up to the first line that may be
    // a hex or a raw line: only such a line needs to be seen from its start.
    if (line_ == Line::Text || (line_ == Line::Start && !runs::may_escape(input))) {
      const std::size_t n = runs::text_lines(input);
      line_ = input[n - 1] == kLineFeed ? Line::Start : Line::Text;
      if (!put_text(input.first(n), out)) return false;
      input = input.subspan(n);
      continue;
    }
    const void* lf = std::memchr(input.data(), kLineFeed, input.size());
    const std::size_t n =
        lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - input.data()) + 1
           : input.size();
    if (!feed_line(input.first(n), out)) return false;
    if (lf && !end_line(out, true)) return false;
    input = input.subspan(n);
  }
  return true;
}

bool BodyConverter::finish(BodyWriter& out) {
  if (line_ == Line::Start) return true;
  return end_line(out, false);
}

// Takes the next part of the current line, its line feed included when the
// part ends the line.
bool BodyConverter::feed_line(std::span<const std::uint8_t> part, BodyWriter& out) {
  if (line_ == Line::Start) {
    line_ = Line::Text;
    if (escape_lines_ && part[0] == '\\') {
      line_ = Line::Raw;
      part = part.subspan(1);
    } else if (escape_lines_ && part[0] == '.') {
      line_ = Line::Dot;
      part = part.subspan(1);
    }
  }
  if (line_ == Line::Dot) {
    if (part.empty()) return true;  // the second byte decides
    if (part[0] == 'h' || part[0] == 'H') {
      line_ = Line::Hex;
      part = part.subspan(1);
    } else {
      line_ = Line::Text;
      if (!put_text(kDot, out)) return false;
    }
  }
  switch (line_) {
    case Line::Hex:  // the digits, without the line feed
      if (!part.empty() && part.back() == kLineFeed) part = part.first(part.size() - 1);
      return hex_.feed(part);
    case Line::Raw: return out.append(part);
    default: return put_text(part, out);
  }
}

// Ends the current line. A line cut off by the end of the input is finished
// as if its line feed had come, without writing that line feed.
bool BodyConverter::end_line(BodyWriter& out, bool has_line_feed) {
  bool ok = true;
  switch (line_) {
    case Line::Start: break;
    case Line::Raw: break;  // its bytes were written as they came
    case Line::Hex:  // a line the input cut off ends as if its line feed had come
      ok = out.append(hex_.bytes());
      hex_.clear();
      break;
    case Line::Dot:  // a lone "." ends the input: it is text
      ok = put_text(kDot, out);
      [[fallthrough]];
    case Line::Text:
      if (ok && !has_line_feed) ok = end_text(out);
      break;
  }
  line_ = Line::Start;
  if (ok) out.line_done();
  return ok;
}

// The line feed that would end the text is converted, and left out: it is
// always the last byte of the converted line.
bool BodyConverter::end_text(BodyWriter& out) {
  std::uint8_t converted[JisConverter::bound(1)];
  std::size_t n = jis_.convert(kNewLine, converted);
  if (n != 0 && converted[n - 1] == kLineFeed) --n;
  std::uint8_t* dst = out.reserve(EscapeScan::bound(n));
  if (dst == nullptr) return false;
  const std::size_t written = scan_.scan({converted, n}, dst);
  out.commit(dst + written + scan_.end_line(dst + written));
  return true;
}

// Converts text, in chunks small enough for one reserve(). EUC-JP and
// Shift_JIS text goes straight to printer form as far as an ESC of its own:
// the escape scan would find only the designations the conversion wrote,
// and turn each into its command. From such an ESC on, the text goes a
// byte at a time through JIS form and the scan, until the scan has decided
// every sequence (an ESC of the text followed by what the conversion
// writes may make a designation of its own).
bool BodyConverter::put_text(std::span<const std::uint8_t> text, BodyWriter& out) {
  static_assert(JisConverter::bound(kChunk + blocks::kBlock) <= BodyWriter::kMaxReserve);
  while (!text.empty()) {
    std::span<const std::uint8_t> chunk = text.first(text.size() < kChunk ? text.size() : kChunk);
    if (kanji_code_ == kJis) {  // JIS text is scanned as it is
      std::uint8_t* dst = out.reserve(EscapeScan::bound(chunk.size()));
      if (dst == nullptr) return false;
      commit(out, dst, scan_.scan(chunk, dst));
      text = text.subspan(chunk.size());
      continue;
    }
    if (scan_.idle()) {
      // The blocks read on into the text after the chunk, and may take a
      // block more than it holds. A text that ends a line leaves its last
      // bytes to put_line_end.
      const bool ends_line = text.back() == kLineFeed;
      std::size_t most = std::min(text.size(), kChunk);
      std::size_t taken = 0;
      if (ends_line && text.size() <= kLineEnd) {
        if (!put_line_end(text, out, taken)) return false;
      } else {
        if (ends_line) most = std::min(most, text.size() - kLineEnd);
        std::uint8_t* dst = out.reserve(JisConverter::bound(std::min(text.size(), most + blocks::kBlock)));
        if (dst == nullptr) return false;
        std::span<const std::uint8_t> rest = text;
        commit(out, dst, jis_.convert_to_esc(rest, dst, most));
        taken = text.size() - rest.size();
      }
      text = text.subspan(taken);
      if (taken >= most) continue;
    }
    // In a run of ESC the scan holds the last ESC of each piece, which the
    // next ESC drops: from there the run goes on straight to printer form.
    if (text[0] == kEsc && jis_.holds_nothing() && scan_.drop_lone_esc()) continue;
    // An ESC of the text, or a sequence it began: through JIS form and the
    // scan as far as the scan may need to decide.
    const std::span<const std::uint8_t> piece = text.first(escape_piece(text));
    std::uint8_t converted[JisConverter::bound(kEscapePiece)];
    const std::size_t size = jis_.convert(piece, converted);
    std::uint8_t* dst = out.reserve(EscapeScan::bound(size));
    if (dst == nullptr) return false;
    commit(out, dst, scan_.scan({converted, size}, dst));
    text = text.subspan(piece.size());
  }
  return true;
}

// Converts the end of a text that ends a line, at most kLineEnd bytes,
// from a copy followed by line feeds, so that the blocks, which read past
// the bytes they take, take it to its end in place of the byte-at-a-time
// conversion. After the line feed the conversion is in single bytes and
// writes each line feed as it is: those it took of the copy's padding are
// the last bytes written, and are cut off. `taken` is how much of the text
// was converted; the rest begins with an ESC for the escape scan.
bool BodyConverter::put_line_end(std::span<const std::uint8_t> text, BodyWriter& out, std::size_t& taken) {
  std::array<std::uint8_t, kLineEnd + blocks::kLookahead> copy;
  std::fill(std::copy(text.begin(), text.end(), copy.begin()), copy.end(), kLineFeed);
  std::uint8_t* dst = out.reserve(JisConverter::bound(text.size() + blocks::kBlock));
  if (dst == nullptr) return false;
  std::span<const std::uint8_t> rest(copy);
  std::size_t written = jis_.convert_to_esc(rest, dst, text.size());
  const std::size_t read = copy.size() - rest.size();
  if (read > text.size()) written -= read - text.size();
  taken = std::min(read, text.size());
  commit(out, dst, written);
  return true;
}

// The length of the text that goes through JIS form and the scan from an
// ESC of the text (or a byte of the sequence it began): the run of ESC it
// may begin, of which the scan keeps only the last, and the bytes of the
// longest sequence after it. At most kEscapePiece.
std::size_t BodyConverter::escape_piece(std::span<const std::uint8_t> text) {
  constexpr std::size_t kSequence = EscapeScan::kMaxHeld + 1;
  const std::uint8_t* const begin = text.data();
  const std::uint8_t* p = begin;
  runs::skip_esc(p, begin + std::min(text.size(), kEscapePiece - kSequence));
  return std::min(text.size(), static_cast<std::size_t>(p - begin) + kSequence);
}

// The `n` bytes written at `dst` are taken, with the lines they complete.
void BodyConverter::commit(BodyWriter& out, std::uint8_t* dst, std::size_t n) {
  out.commit(dst + n);
  out.lines_done_in({dst, n});
}

}  // namespace kanaprint
