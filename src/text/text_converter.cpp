// SPDX-License-Identifier: Apache-2.0
// The text path from bytes to printer-ready text. Each character meets the
// printer's repertoire (ASCII, the yen sign, half-width katakana, JIS X
// 0208); a character outside it is decided in one place: the same
// character under another code, then a user-defined kanji when the job has
// them, then a stand-in, and only then the geta mark. Control characters
// other than HT, LF, FF and CR are left out.
//
// Every character also moves the page model, for the whole text; a
// character reaches the output only when its page is chosen. A page ends
// with the byte that ended it (LF past the page length, FF) or, when a
// character wrapped onto the next page, with nothing; a form feed stands in
// when the page after a wrap is left out, so that every chosen page starts
// at the top of form. White space and page ends after the last character
// that prints are held: when the text ends, they go from the first page end
// on, so the job's own form feed ends the last page and no blank page
// follows, and a document with nothing to print prints nothing.
#include "text/text_converter.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "printer/page_layout.h"
#include "text/detect.h"
#include "text/substitution.h"

namespace kanaprint::text {
namespace {

constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kSs2 = 0x8E;  // EUC-JP single shift 2: half-width katakana
constexpr char32_t kHalfWidthFirst = 0xFF61;
constexpr char32_t kHalfWidthLast = 0xFF9F;
constexpr char32_t kYenSign = 0xA5;  // 5C under the printer's Japan set
constexpr char32_t kVoicedMark = 0x3099;
constexpr char32_t kSemiVoicedMark = 0x309A;

printer::Action action_of(char32_t c) {
  switch (c) {
    case kTab: return printer::Action::kTab;
    case kLineFeed: return printer::Action::kLineFeed;
    case kFormFeedByte: return printer::Action::kFormFeed;
    default: return printer::Action::kCarriageReturn;
  }
}

bool is_unicode_encoding(Encoding e) {
  return e == Encoding::kUtf16Be || e == Encoding::kUtf16Le || e == Encoding::kUtf32Be || e == Encoding::kUtf32Le;
}

// A named UTF-16 or UTF-32 takes its byte order from a byte-order mark.
Encoding by_byte_order_mark(Encoding named, std::span<const std::uint8_t> start) {
  const bool sixteen = named == Encoding::kUtf16Be || named == Encoding::kUtf16Le;
  if (start.size() < 2) return named;
  if (start[0] == 0xFF && start[1] == 0xFE) return sixteen ? Encoding::kUtf16Le : Encoding::kUtf32Le;
  if (sixteen && start[0] == 0xFE && start[1] == 0xFF) return Encoding::kUtf16Be;
  if (!sixteen && start.size() >= 4 && start[2] == 0xFE && start[3] == 0xFF) return Encoding::kUtf32Be;
  return named;
}

}  // namespace

TextConverter::TextConverter(const Settings& settings, Output& output)
    : settings_(settings), output_(output), model_(settings.paper) {
  printer::follow_stream(settings_.prologue, model_);
  for (const PageRange& r : settings_.pages) last_selected_ = std::max(last_selected_, r.last);
  selected_ = selected(1);
  chars_.resize(Decoder::bound(kBlock));
  out_.resize(kOutBlock);
  if (settings_.encoding && !is_unicode_encoding(*settings_.encoding)) decoder_.emplace(*settings_.encoding);
}

std::optional<Encoding> TextConverter::encoding() const {
  if (decoder_) return decoder_->encoding();
  return std::nullopt;
}

bool TextConverter::selected(std::size_t page) const {
  if (settings_.pages.empty()) return true;
  return std::any_of(settings_.pages.begin(), settings_.pages.end(),
                     [page](const PageRange& r) { return page >= r.first && page <= r.last; });
}

bool TextConverter::feed(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && !stopped_ && !past_last_) {
    if (decoder_) return decode(bytes);
    if (window_.empty() && !first_window_) {
      // Seven-bit text reads the same in every encoding: it goes on, and
      // the first byte that does not is where the decision starts.
      const auto end = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 0x80 || b == kEsc; });
      const auto n = static_cast<std::size_t>(end - bytes.begin());
      for (std::size_t at = 0; at < n; at += kBlock) {
        const std::size_t part = std::min(kBlock, n - at);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), part, chars_.begin());
        convert({chars_.data(), part});
      }
      bytes = bytes.subspan(n);
      if (bytes.empty()) break;
    }
    const std::size_t limit = settings_.encoding ? 4 : kDetectionWindow;
    const std::size_t take = std::min(bytes.size(), limit - window_.size());
    window_.insert(window_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (window_.size() == limit && !decide()) return false;
  }
  return !stopped_;
}

bool TextConverter::decide() {
  std::vector<std::uint8_t> window;
  window.swap(window_);
  if (settings_.encoding) {
    decoder_.emplace(by_byte_order_mark(*settings_.encoding, window));
    return decode(window);
  }
  const Detection d = detect_encoding(window);
  // Text that is not text is refused before anything is printed; once its
  // start was printed, the best reading goes on.
  if (d.kind == Detection::kBinary && first_window_) {
    refused_ = true;
    stopped_ = true;
    return false;
  }
  first_window_ = false;
  if (d.kind == Detection::kAscii) {
    for (std::size_t at = 0; at < window.size(); at += kBlock) {
      const std::size_t part = std::min(kBlock, window.size() - at);
      std::copy_n(window.begin() + static_cast<std::ptrdiff_t>(at), part, chars_.begin());
      convert({chars_.data(), part});
    }
    return !stopped_;
  }
  decoder_.emplace(d.encoding);
  return decode(window);
}

bool TextConverter::decode(std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 0; at < bytes.size() && !stopped_ && !past_last_; at += kBlock) {
    const std::size_t n = decoder_->decode(bytes.subspan(at, std::min(kBlock, bytes.size() - at)), chars_.data());
    convert({chars_.data(), n});
  }
  return !stopped_;
}

void TextConverter::finish() {
  if (!decoder_ && !refused_ && (!window_.empty() || first_window_)) decide();
  if (refused_) return;
  if (decoder_ && !past_last_) convert({chars_.data(), decoder_->finish(chars_.data())});
  if (!started_ || stopped_) return;
  const std::size_t keep = pending_breaks_.empty() ? pending_.size() : pending_breaks_.front();
  append(pending_.data(), keep);
  pending_.clear();
  pending_breaks_.clear();
  output_.page_done(++printed_pages_);
  kana_at_end_ = false;
  line_held_ = false;
  hand_on();
}

void TextConverter::convert(std::span<const char32_t> chars) {
  for (const char32_t c : chars) {
    if (past_last_) return;
    put(c);
  }
}

void TextConverter::put(char32_t c) {
  const char32_t before = previous_;
  previous_ = c;
  if (c < 0x80) {
    if (c >= 0x20 && c != 0x7F) {
      single(static_cast<std::uint8_t>(c));
    } else if (c == kTab || c == kLineFeed || c == kFormFeedByte || c == kCarriageReturn) {
      control(c);
    } else {
      ++counts_.controls;
    }
    return;
  }
  if (const printer::JisCode code = printer::jis0208_code(c)) {
    kanji(code);
    return;
  }
  if (c >= kHalfWidthFirst && c <= kHalfWidthLast) {
    const std::uint8_t euc[] = {kSs2, static_cast<std::uint8_t>(c - kHalfWidthFirst + 0xA1)};
    place(model_.column(), euc, 2, true);
    return;
  }
  if (c == kYenSign) {
    single(0x5C);
    return;
  }
  if (c <= 0x9F) {  // C1 controls
    ++counts_.controls;
    return;
  }
  if (c == kVoicedMark || c == kSemiVoicedMark) {
    // Kana and a combining mark are one kana of the same width: the kana
    // already handed on becomes the one they make.
    if (const char32_t composed = compose_kana(before, c)) {
      if (kana_at_end_) {
        const printer::JisCode code = printer::jis0208_code(composed);
        out_[out_used_ - 2] = static_cast<std::uint8_t>(printer::jis_row(code) | 0x80);
        out_[out_used_ - 1] = static_cast<std::uint8_t>(printer::jis_cell(code) | 0x80);
      }
      previous_ = composed;
      return;
    }
  }
  put_missing(c);
}

// The one place where a character the printer lacks is decided. One that
// stands in for nothing (a combining mark) is no character of its own in a
// cell, and bytes that are no character are no glyph: neither is drawn.
void TextConverter::put_missing(char32_t c) {
  const Substitution* row = find_substitution(c);
  if (row != nullptr && row->kind == Substitution::kDrop) return;
  if (row != nullptr && row->kind == Substitution::kExact) {
    for (const char32_t* to = row->to; *to != 0; ++to) put(*to);
    return;
  }
  const bool own_cell = (row == nullptr || row->to[0] != 0) && c != kInvalid;
  if (settings_.missing != nullptr && own_cell && settings_.missing->has(c)) {
    user_kanji(c);
    return;
  }
  if (row != nullptr) {
    ++counts_.substituted;
    note(counts_.substituted_examples, c);
    for (const char32_t* to = row->to; *to != 0; ++to) put(*to);
    return;
  }
  ++counts_.geta;
  note(counts_.geta_examples, c);
  kanji(printer::kGeta);
}

void TextConverter::note(std::array<char32_t, TextCounts::kExamples>& examples, char32_t c) {
  for (char32_t& e : examples) {
    if (e == c) return;
    if (e == 0) {
      e = c;
      return;
    }
  }
}

void TextConverter::single(std::uint8_t b) { place(model_.column(), &b, 1, b != ' '); }

void TextConverter::kanji(printer::JisCode code) {
  const std::uint8_t euc[] = {static_cast<std::uint8_t>(printer::jis_row(code) | 0x80),
                              static_cast<std::uint8_t>(printer::jis_cell(code) | 0x80)};
  place(2 * model_.column(), euc, 2, true);
  kana_at_end_ = selected_;
}

// A character drawn for the printer: the code of the user area that holds
// its pattern, the pattern sent before the line when the code does not
// hold it yet, or the geta mark when no code is free for the line. It
// takes a kanji's room either way, so the pages are the same whichever it
// gets.
void TextConverter::user_kanji(char32_t c) {
  move(2 * model_.column());
  kana_at_end_ = false;
  if (!selected_) {
    ++counts_.downloaded;
    note(counts_.downloaded_examples, c);
    return;
  }
  open_content();
  const UserKanjiSlots::Slot slot = slots_.take(c, line_held_);
  printer::JisCode code = slot.code;
  if (code == 0) {
    ++counts_.geta;
    note(counts_.geta_examples, c);
    code = printer::kGeta;
  } else {
    ++counts_.downloaded;
    note(counts_.downloaded_examples, c);
    if (slot.define) define_before_line(code, c);
  }
  const std::uint8_t euc[] = {static_cast<std::uint8_t>(printer::jis_row(code) | 0x80),
                              static_cast<std::uint8_t>(printer::jis_cell(code) | 0x80)};
  append(euc, 2);
  kanji_at_end_ = true;
}

// The pattern of `c` for `code`, sent where the printed line begins: the
// text before the line goes on, then the definition, and the line so far
// stays held. A line that begins at a wrap inside a kanji run has its
// definitions framed by kanji mode off and on again.
void TextConverter::define_before_line(printer::JisCode code, char32_t c) {
  printer::UserKanjiPattern pattern;
  settings_.missing->draw(c, pattern);
  ++counts_.definitions;
  std::uint8_t command[2 + 4 + printer::kUserKanjiPatternBytes + 2];
  std::size_t n = 0;
  const auto add = [&command, &n](std::span<const std::uint8_t> bytes) {
    std::memcpy(command + n, bytes.data(), bytes.size());
    n += bytes.size();
  };
  if (kanji_before_line_) add(kKanjiOff);
  // FS 2 77 cc  define a user kanji
  const std::uint8_t define[] = {kFs, 0x32, printer::jis_row(code), printer::jis_cell(code)};
  add(define);
  add(pattern);
  if (kanji_before_line_) add(kKanjiOn);
  if (stopped_) return;
  if (line_start_ > 0 && !output_.text({out_.data(), line_start_})) stopped_ = true;
  if (!stopped_ && !output_.commands({command, n})) stopped_ = true;
  std::memmove(out_.data(), out_.data() + line_start_, out_used_ - line_start_);
  out_used_ -= line_start_;
  line_start_ = 0;
}

// The model moves on by a character `width` wide; one that wraps ends the
// printed line, and perhaps the page.
void TextConverter::move(std::int64_t width) {
  if (width <= model_.room()) {
    model_.advance(width);
    return;
  }
  const printer::PageFrame frame = model_.frame();
  if (model_.room() < frame.right_margin - frame.left_margin) {
    line_open_ = false;
    wrapped_ = true;
  }
  const std::size_t pages = model_.pages();
  model_.put(width);
  if (model_.pages() != pages) page_ended(std::nullopt);
}

void TextConverter::place(std::int64_t width, const std::uint8_t* bytes, std::size_t n, bool visible) {
  move(width);
  kana_at_end_ = false;
  if (!selected_) return;
  if (visible) {
    content(bytes, n);
  } else {
    white(bytes, n);
  }
}

void TextConverter::control(char32_t c) {
  const auto b = static_cast<std::uint8_t>(c);
  const std::size_t pages = model_.pages();
  model_.control(action_of(c));
  kana_at_end_ = false;
  if (c != kTab) {  // the printer prints its line
    line_open_ = false;
    wrapped_ = false;
  }
  if (model_.pages() != pages) {
    page_ended(b);
  } else if (selected_) {
    white(&b, 1);
  }
}

void TextConverter::page_ended(std::optional<std::uint8_t> break_byte) {
  const bool next = selected(page_ + 1);
  if (selected_) {
    pending_breaks_.push_back(pending_.size());
    // A wrap onto a page that is printed needs no byte: the printer wraps too.
    if (break_byte) pending_.push_back(*break_byte);
    else if (!next) pending_.push_back(kFormFeedByte);
  }
  ++page_;
  selected_ = next;
  if (last_selected_ != 0 && page_ > last_selected_) past_last_ = true;
}

// Something that prints comes: the job begins, the white space held before
// it goes on, and a printed line that begins here has its definitions go
// here.
void TextConverter::open_content() {
  if (!started_) {
    started_ = true;
    output_.begin();
  }
  if (!pending_.empty() || !pending_breaks_.empty()) flush_pending();
  if (line_open_) return;
  line_open_ = true;
  if (settings_.missing == nullptr) return;
  slots_.begin_line(wrapped_);
  line_held_ = true;
  line_start_ = out_used_;
  kanji_before_line_ = kanji_at_end_;
}

void TextConverter::content(const std::uint8_t* bytes, std::size_t n) {
  open_content();
  append(bytes, n);
  kanji_at_end_ = n == 2 && bytes[0] >= 0xA1;
}

void TextConverter::white(const std::uint8_t* bytes, std::size_t n) {
  if (pending_.size() + n > kMaxPending) {
    content(bytes, n);
    return;
  }
  pending_.insert(pending_.end(), bytes, bytes + n);
}

void TextConverter::flush_pending() {
  if (!pending_.empty()) kanji_at_end_ = false;
  append(pending_.data(), pending_.size());
  for (std::size_t i = 0; i < pending_breaks_.size(); ++i) output_.page_done(++printed_pages_);
  pending_.clear();
  pending_breaks_.clear();
}

// Nothing to append may come with no bytes at all (an empty vector's data).
void TextConverter::append(const std::uint8_t* bytes, std::size_t n) {
  if (n == 0) return;
  if (out_used_ + n > out_.size()) hand_on();
  std::memcpy(out_.data() + out_used_, bytes, n);
  out_used_ += n;
}

// Hands on the text so far; the last kana stays while a mark may change
// it, and a printed line short enough stays while a definition may still go
// before it.
void TextConverter::hand_on() {
  std::size_t keep = kana_at_end_ ? 2 : 0;
  if (line_held_ && out_used_ - line_start_ <= kMaxLineHeld) {
    keep = std::max(keep, out_used_ - line_start_);
  } else {
    line_held_ = false;
  }
  if (out_used_ > keep && !stopped_ && !output_.text({out_.data(), out_used_ - keep})) stopped_ = true;
  std::memmove(out_.data(), out_.data() + out_used_ - keep, keep);
  line_start_ -= std::min(line_start_, out_used_ - keep);
  out_used_ = keep;
}

}  // namespace kanaprint::text
