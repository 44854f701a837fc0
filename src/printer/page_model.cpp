// SPDX-License-Identifier: Apache-2.0
// The printer's rules for the print position: pitch, line spacing,
// margins, tab stops, the page length and the movements.
#include "printer/page_model.h"

#include <algorithm>

namespace kanaprint::printer {
namespace {

// Tracks a print position and page format through a printer stream, one event at a time. Control
// codes and commands change the format or move the position, while put() and graphics() answer
// where the next piece lands and then step past it. A line feed or advance that runs off the page
// ends in form_feed(), which counts the page and returns to the top. A new left margin leaves x_
// where it is, so printing starts from line_start() instead. The caller ends with finish() to
// count a last page that has marks.
constexpr std::int64_t kPitch10 = kUnitsPerInch / 10;
constexpr std::int64_t kPitch12 = kUnitsPerInch / 12;
constexpr std::int64_t kPitch15 = kUnitsPerInch / 15;
constexpr std::int64_t kDefaultTabEvery = 8;  // columns

}  // namespace

PageModel::PageModel(Paper paper) : paper_(paper) { initialise(); }

// Also run by the initialise command in mid-page: y_, pages_ and marked_ are left alone, so the
// page goes on from the same height. column_ must be set before the tab stops, which are multiples
// of it: 8 * 36 = 288 units apart.
void PageModel::initialise() {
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
  // Clearing the flags is enough to forget the patterns, as user_kanji() checks them first.
  user_kanji_defined_.fill(false);
  x_ = left_;
}

void PageModel::control(Action action) {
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

void PageModel::command(Action action, std::span<const std::uint8_t> params) {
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
      // Integer division rounds down: a parameter of 2 gives 720 / 216 = 3 units. The page top is
      // the limit, so a reverse feed cannot return to an earlier page.
      y_ = std::max<std::int64_t>(0, y_ - params[0] * kUnitsPerInch / 216);
      return;
    case Action::kAbsolute60: {
      const std::int64_t target = left_ + word() * (kUnitsPerInch / 60);
      if (target <= right_) x_ = target;
      return;
    }
    case Action::kRelative180: {
      // The word is a signed 16-bit count: bytes FF FF make 65535, so n is -1 and the move is 2
      // units left.
      const std::int64_t n = word() >= 32768 ? word() - 65536 : word();
      const std::int64_t target = line_start() + 2 * n;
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
      // A skip of the whole page length or more is refused, and the former skip stays.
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
      // The old stops go even when the new list is empty, which for vertical stops turns VT back
      // into a line feed.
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
    case Action::kDefineUserKanji:
      define_user_kanji(params);
      return;
    case Action::kInitialise:
      initialise();
      return;
    default:
      return;
  }
}

// FS 2 c1 c2 and the pattern; a code outside the user area is ignored.
void PageModel::define_user_kanji(std::span<const std::uint8_t> params) {
  if (params.size() != 2 + kUserKanjiPatternBytes || !is_user_kanji(params[0], params[1])) return;
  const std::size_t index = user_kanji_index(params[1]);
  std::copy(params.begin() + 2, params.end(), user_kanji_[index].begin());
  user_kanji_defined_[index] = true;
}

const UserKanjiPattern* PageModel::user_kanji(std::uint8_t cell) const {
  // The range check must come first: a cell below 21 hex would give an index outside the array.
  if (!is_user_kanji(kUserKanjiRow, cell)) return nullptr;
  const std::size_t index = user_kanji_index(cell);
  return user_kanji_defined_[index] ? &user_kanji_[index] : nullptr;
}

Placement PageModel::put(std::int64_t width) {
  x_ = line_start();
  // A line feed at the left margin would gain no room, hence the second test. line_feed() may end
  // the page, so y_ is read and marked_ set only after it.
  if (x_ + width > right_ && x_ > left_) line_feed();
  const Placement placed{x_, y_ + spacing_};
  marked_ = true;
  x_ += width;
  return placed;
}

GraphicsPlacement PageModel::graphics(std::int64_t width) {
  x_ = line_start();
  const GraphicsPlacement placed{x_, y_, right_};
  marked_ = true;
  x_ = std::min(x_ + width, right_);
  return placed;
}

// The n-th line feed keeps to the page when y + n * spacing still fits.
std::int64_t PageModel::lines_left() const {
  // With a page of 3960, no skip, spacing 60 and y_ at 0, room is 3900 and 65 feeds remain, for 66
  // lines in all.
  const std::int64_t room = page_length_ - bottom_skip_ - y_ - spacing_;
  if (room < 0) return 0;
  // Feeds of zero height do not move down the page, and the division below needs a nonzero
  // spacing.
  if (spacing_ == 0) return std::numeric_limits<std::int64_t>::max();
  return room / spacing_;
}

void PageModel::finish() {
  // form_feed() clears marked_, so a second call counts nothing more.
  if (marked_) form_feed();
}

void PageModel::line_feed() {
  x_ = left_;
  y_ += spacing_;
  if (!fits(y_)) form_feed();
}

// Without vertical stops a VT is a line feed; with no stop left below the
// print position on this page it is a form feed.
void PageModel::vertical_tab() {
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
void PageModel::horizontal_tab() {
  const std::int64_t from = line_start();
  for (const std::int64_t stop : tab_stops_) {
    const std::int64_t target = left_ + stop;
    // A position exactly on a stop goes on to the next one: with the default stops and left_ at 0,
    // 288 moves to 576.
    if (target <= from) continue;
    if (target <= right_) x_ = target;
    return;
  }
}

void PageModel::form_feed() {
  ++pages_;
  marked_ = false;
  x_ = left_;
  y_ = 0;
}

}  // namespace kanaprint::printer
