// SPDX-License-Identifier: Apache-2.0
// The printer model behind the pictures. Horizontal positions are kept in
// 1/360 inch from the left edge of the paper, vertical ones from the
// top-of-form. Margins and tab stops are fixed in these units when they are
// set, so a later change of pitch or line spacing does not move them.
#include "view/page_layout.h"

#include <algorithm>
#include <vector>

#include "view/characters.h"
#include "view/commands.h"
#include "view/jis0208.h"
#include "view/stream_parser.h"

namespace kanaprint::view {
namespace {

constexpr std::int64_t kPitch10 = kUnitsPerInch / 10;
constexpr std::int64_t kPitch12 = kUnitsPerInch / 12;
constexpr std::int64_t kPitch15 = kUnitsPerInch / 15;
constexpr std::int64_t kDefaultTabEvery = 8;  // columns

// Upper control codes 80..9F are no characters and take no room; the other
// bytes without a character (A0, E0..FF) print something the viewer cannot
// know, shown as an empty box.
constexpr bool takes_room(std::uint8_t b) { return b >= 0xA0; }

class Printer {
 public:
  Printer(Paper paper, PageSink& sink) : paper_(paper), sink_(sink) { initialise(); }

  std::size_t run(std::span<const std::uint8_t> bytes);

 private:
  void initialise();
  void item(const StreamParser& parser, const Item& item);
  void control(Action action);
  void command(Action action, std::span<const std::uint8_t> params);
  void put(std::int64_t width, char32_t character, Face face);
  void line_feed();
  void vertical_tab();
  void horizontal_tab();
  void form_feed();
  bool fits(std::int64_t y) const { return y + spacing_ <= page_length_ - bottom_skip_; }

  Paper paper_;
  PageSink& sink_;
  std::size_t pages_ = 0;
  bool stopped_ = false;
  bool marked_ = false;  // something was printed on this page

  std::int64_t x_ = 0;
  std::int64_t y_ = 0;
  std::int64_t column_ = kPitch10;
  std::int64_t spacing_ = kDefaultSpacing;
  std::int64_t left_ = 0;
  std::int64_t right_ = 0;
  std::int64_t page_length_ = 0;
  std::int64_t bottom_skip_ = 0;
  std::vector<std::int64_t> tab_stops_;       // distances from the left margin
  std::vector<std::int64_t> vertical_stops_;  // from the top-of-form
  const CharacterSet* charset_ = nullptr;
  Face face_ = Face::kMincho;
  Face kanji_face_ = Face::kMincho;
};

void Printer::initialise() {
  column_ = kPitch10;
  spacing_ = kDefaultSpacing;
  left_ = 0;
  right_ = paper_.width;
  page_length_ = std::min(paper_.height, kMaxPageLength);
  bottom_skip_ = 0;
  tab_stops_.clear();
  for (std::int64_t i = 1; i <= static_cast<std::int64_t>(kMaxHorizontalStops); ++i) {
    tab_stops_.push_back(i * kDefaultTabEvery * column_);
  }
  vertical_stops_.clear();
  charset_ = find_character_set(kJapan);
  face_ = Face::kMincho;
  kanji_face_ = Face::kMincho;
  x_ = left_;
}

std::size_t Printer::run(std::span<const std::uint8_t> bytes) {
  StreamParser parser(bytes);
  Item next;
  while (!stopped_ && parser.next(next)) item(parser, next);
  if (!stopped_ && marked_) form_feed();
  return pages_;
}

void Printer::item(const StreamParser& parser, const Item& item) {
  const std::span<const std::uint8_t> bytes = parser.bytes_of(item);
  switch (item.kind) {
    case ItemKind::kText:
      for (const std::uint8_t b : bytes) put(column_, single_byte_character(b, *charset_), face_);
      return;
    case ItemKind::kKanji:
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        put(2 * column_, jis0208_character(bytes[i], bytes[i + 1]), kanji_face_);
      }
      return;
    case ItemKind::kControl:
      control(item.command->action);
      return;
    case ItemKind::kCommand:
      command(item.command->action, bytes.subspan(2));
      return;
    case ItemKind::kNoCharacter:
      if (takes_room(bytes[0])) put(column_, 0, face_);
      return;
    case ItemKind::kUnknownKanji:
      put(2 * column_, 0, kanji_face_);
      return;
    case ItemKind::kUnknownControl:
    case ItemKind::kUnknownCommand:
    case ItemKind::kCutOff:
    case ItemKind::kCutPair:
      return;
  }
}

void Printer::control(Action action) {
  switch (action) {
    case Action::kBackspace:
      x_ = std::max(left_, x_ - column_);
      return;
    case Action::kTab:
      horizontal_tab();
      return;
    case Action::kLineFeed:
      line_feed();
      return;
    case Action::kVerticalTab:
      vertical_tab();
      return;
    case Action::kFormFeed:
      form_feed();
      return;
    case Action::kCarriageReturn:
      x_ = left_;
      return;
    default:
      return;
  }
}

void Printer::command(Action action, std::span<const std::uint8_t> params) {
  const auto word = [&params] { return params[0] + 256 * static_cast<std::int64_t>(params[1]); };
  switch (action) {
    case Action::kPitch10:
      column_ = kPitch10;
      return;
    case Action::kPitch12:
      column_ = kPitch12;
      return;
    case Action::kPitch15:
      column_ = kPitch15;
      return;
    case Action::kSpacing360:
    case Action::kSpacing180:
    case Action::kSpacing60:
    case Action::kSpacingEighth:
    case Action::kSpacingSevenSeventyTwo:
    case Action::kSpacingSixth:
      spacing_ = spacing_of(action, params);
      return;
    case Action::kAdvance180:
      y_ += 2 * params[0];
      if (!fits(y_)) form_feed();
      return;
    case Action::kReverse216:
      y_ = std::max<std::int64_t>(0, y_ - params[0] * kUnitsPerInch / 216);
      return;
    case Action::kAbsolute60: {
      const std::int64_t target = left_ + word() * (kUnitsPerInch / 60);
      if (target <= right_) x_ = target;
      return;
    }
    case Action::kRelative180: {
      const std::int64_t n = word() >= 32768 ? word() - 65536 : word();
      const std::int64_t target = std::max(x_, left_) + 2 * n;
      if (target >= left_ && target <= right_) x_ = target;
      return;
    }
    case Action::kPageLength: {
      const std::int64_t length = page_length_of(params, spacing_);
      if (length < 0) return;
      page_length_ = length;
      bottom_skip_ = 0;
      return;
    }
    case Action::kBottomMargin:
      if (params[0] >= 1 && params[0] <= 127 && params[0] * spacing_ < page_length_) {
        bottom_skip_ = params[0] * spacing_;
      }
      return;
    case Action::kCancelBottomMargin:
      bottom_skip_ = 0;
      return;
    case Action::kLeftMargin:
      if (params[0] * column_ < right_) left_ = params[0] * column_;
      return;
    case Action::kRightMargin:
      if (params[0] * column_ > left_) right_ = params[0] * column_;
      return;
    case Action::kHorizontalTabs:
    case Action::kVerticalTabs: {
      const bool horizontal = action == Action::kHorizontalTabs;
      std::vector<std::int64_t>& stops = horizontal ? tab_stops_ : vertical_stops_;
      const std::size_t most = horizontal ? kMaxHorizontalStops : kMaxVerticalStops;
      stops.clear();
      // The last byte ends the list.
      for (std::size_t i = 0; i + 1 < params.size() && i < most; ++i) {
        stops.push_back(params[i] * (horizontal ? column_ : spacing_));
      }
      return;
    }
    case Action::kTypeface:
      face_ = params[0] == 1 || params[0] == 11 ? Face::kGothic : Face::kMincho;
      return;
    case Action::kKanjiTypeface:
      kanji_face_ = params[0] == 1 ? Face::kGothic : Face::kMincho;
      return;
    case Action::kCharacterSet:
      if (const CharacterSet* set = find_character_set(params[0])) charset_ = set;
      return;
    case Action::kInitialise:
      initialise();
      return;
    default:
      return;
  }
}

// A character that would pass the right margin goes to the start of the next
// line first, as the printer wraps; one wider than the whole line is printed
// at the left margin all the same.
void Printer::put(std::int64_t width, char32_t character, Face face) {
  x_ = std::max(x_, left_);
  if (x_ + width > right_ && x_ > left_) {
    line_feed();
    if (stopped_) return;
  }
  sink_.character({x_, y_ + spacing_, width, character, face});
  marked_ = true;
  x_ += width;
}

void Printer::line_feed() {
  x_ = left_;
  y_ += spacing_;
  if (!fits(y_)) form_feed();
}

// Without vertical stops a VT is a line feed; with no stop left below the
// print position on this page it is a form feed.
void Printer::vertical_tab() {
  if (vertical_stops_.empty()) {
    line_feed();
    return;
  }
  for (const std::int64_t stop : vertical_stops_) {
    if (stop <= y_) continue;
    if (!fits(stop)) break;
    y_ = stop;
    x_ = left_;
    return;
  }
  form_feed();
}

// To the first stop right of the print position; ignored when that stop is
// past the right margin or there is none.
void Printer::horizontal_tab() {
  const std::int64_t from = std::max(x_, left_);
  for (const std::int64_t stop : tab_stops_) {
    const std::int64_t target = left_ + stop;
    if (target <= from) continue;
    if (target <= right_) x_ = target;
    return;
  }
}

void Printer::form_feed() {
  ++pages_;
  if (!sink_.end_page({left_, right_, page_length_})) stopped_ = true;
  marked_ = false;
  x_ = left_;
  y_ = 0;
}

}  // namespace

std::size_t lay_out_pages(std::span<const std::uint8_t> bytes, Paper paper, PageSink& sink) {
  Printer printer(paper, sink);
  return printer.run(bytes);
}

}  // namespace kanaprint::view
