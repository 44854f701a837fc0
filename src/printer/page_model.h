// SPDX-License-Identifier: Apache-2.0
// The printer's page: where the print position is and when a page ends,
// from pitch, line spacing, margins, tab stops, the page length and the
// line and page movements. It is driven one event at a time (a command, a
// control code, a character), so a reader of a printer stream and a writer
// of one both follow the same pages as they go.
//
// Units are 1/360 inch. Horizontal positions count from the left edge of
// the paper, vertical ones from the top-of-form. Margins and tab stops are
// fixed in these units when they are set, so a later change of pitch or
// line spacing does not move them.
//
// A line sits on the bottom of its line spacing: its characters' baseline
// is one line spacing below the print position, so the first line's
// baseline is one line below the page top, and a line fits on the page when
// its baseline is within the page length (less the skip over the
// perforation, ESC N).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "printer/characters.h"
#include "printer/commands.h"
#include "printer/user_kanji.h"

namespace kanaprint::printer {

inline constexpr std::int64_t kUnitsPerInch = 360;

// The paper: the page length starts as its height (at most 22 inches, the
// longest page the printer takes), the right margin as its width.
struct Paper {
  std::int64_t width;
  std::int64_t height;
};

enum class Face : std::uint8_t { kMincho, kGothic };

// Where a character lands on its page.
struct Placement {
  std::int64_t x;         // left edge, from the page's left edge
  std::int64_t baseline;  // from the page top
};

// Where a piece of graphics lands: the top of its dots is the print
// position itself, and nothing of it is printed from the right margin on.
struct GraphicsPlacement {
  std::int64_t x;      // left edge, from the page's left edge
  std::int64_t top;    // from the page top
  std::int64_t right;  // the right margin in effect
};

// The page format in effect when a page ended.
struct PageFrame {
  std::int64_t left_margin;
  std::int64_t right_margin;
  std::int64_t page_length;
};

class PageModel {
 public:
  explicit PageModel(Paper paper);

  // A control code or a command of the command table, with its parameter
  // bytes (those after the letter).
  void control(Action action);
  void command(Action action, std::span<const std::uint8_t> params);

  // A character `width` wide: one that would pass the right margin goes to
  // the start of the next line first, as the printer wraps; one wider than
  // the whole line is printed at the left margin all the same.
  Placement put(std::int64_t width);

  // Graphics `width` wide at the print position (bit images): they never
  // wrap, and what passes the right margin is not printed.
  GraphicsPlacement graphics(std::int64_t width);

  // The room left on the line: characters of this total width or less go
  // on it without a wrap, and advance() places them at once.
  std::int64_t room() const { return right_ - line_start(); }
  // The room of a whole line, from the left margin.
  std::int64_t line_room() const { return right_ - left_; }
  void advance(std::int64_t width) {
    x_ = line_start() + width;
    marked_ = true;
  }

  // Line feeds that keep to this page: each of the next lines_left() line
  // feeds starts a line on it, as next_line() does at once (a later one
  // ends the page). Quick placing of many lines, with room() and advance().
  std::int64_t lines_left() const;
  void next_line() {
    x_ = left_;
    y_ += spacing_;
  }
  // `n` line feeds at once, as many next_line(); n <= lines_left().
  void next_lines(std::int64_t n) {
    x_ = left_;
    y_ += n * spacing_;
  }

  // The end of the stream: the last page counts when something was printed
  // on it.
  void finish();

  // Pages ended so far: by a form feed, by a line past the page length, and
  // by finish().
  std::size_t pages() const { return pages_; }
  // Something was printed on the page since it began.
  bool marked() const { return marked_; }
  // The page format now, which a page that ends now ends with.
  PageFrame frame() const { return {left_, right_, page_length_}; }

  std::int64_t column() const { return column_; }  // the width of a single-byte character
  std::int64_t spacing() const { return spacing_; }
  Face face() const { return face_; }
  Face kanji_face() const { return kanji_face_; }
  const CharacterSet& charset() const { return *charset_; }

  // The pattern that FS 2 last gave the user-area code 77 `cell`, or
  // nullptr when none was given since the printer was initialised.
  const UserKanjiPattern* user_kanji(std::uint8_t cell) const;

 private:
  void initialise();
  std::int64_t line_start() const { return x_ > left_ ? x_ : left_; }
  void line_feed();
  void vertical_tab();
  void horizontal_tab();
  void form_feed();
  void define_user_kanji(std::span<const std::uint8_t> params);
  bool fits(std::int64_t y) const { return y + spacing_ <= page_length_ - bottom_skip_; }

  Paper paper_;
  std::size_t pages_ = 0;
  bool marked_ = false;

  std::int64_t x_ = 0;
  std::int64_t y_ = 0;
  std::int64_t column_ = 0;
  std::int64_t spacing_ = 0;
  std::int64_t left_ = 0;
  std::int64_t right_ = 0;
  std::int64_t page_length_ = 0;
  std::int64_t bottom_skip_ = 0;
  std::vector<std::int64_t> tab_stops_;       // distances from the left margin
  std::vector<std::int64_t> vertical_stops_;  // from the top-of-form
  const CharacterSet* charset_ = nullptr;
  Face face_ = Face::kMincho;
  Face kanji_face_ = Face::kMincho;
  std::array<UserKanjiPattern, kUserKanjiCount> user_kanji_{};
  std::array<bool, kUserKanjiCount> user_kanji_defined_{};
};

}  // namespace kanaprint::printer
