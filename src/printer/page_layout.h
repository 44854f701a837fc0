// SPDX-License-Identifier: Apache-2.0
// The printer's layout of a stream: where each character lands on which
// page, in 1/360 inch, from pitch, line spacing, margins, tab stops, the
// page length and the line and page movements.
//
// The page's top edge is the top-of-form. A line sits on the bottom of its
// line spacing: its characters' baseline is one line spacing below the
// print position, so the first line's baseline is one line below the page
// top, and a line fits on the page when its baseline is within the page
// length (less the skip over the perforation, ESC N).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kanaprint::view {

inline constexpr std::int64_t kUnitsPerInch = 360;

enum class Face : std::uint8_t { kMincho, kGothic };

struct PlacedCharacter {
  std::int64_t x;         // left edge of its cell, from the page's left edge
  std::int64_t baseline;  // from the page top
  std::int64_t width;     // of its cell: one column, two for a kanji
  char32_t character;     // 0: a byte or code without a character, shown as a box
  Face face;
};

// The page format in effect when a page ended.
struct PageFrame {
  std::int64_t left_margin;
  std::int64_t right_margin;
  std::int64_t page_length;
};

class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void character(const PlacedCharacter& placed) = 0;
  // The page is done; returning false ends the layout.
  virtual bool end_page(const PageFrame& frame) = 0;
};

// The paper, in 1/360 inch: the page length starts as its height (at most
// 22 inches, the longest page the printer takes), the right margin as its
// width.
struct Paper {
  std::int64_t width;
  std::int64_t height;
};

// Lays `bytes` out page by page into `sink` and returns the number of pages
// ended: by a form feed, by a line past the page length, or, at the end of
// the stream, the last page when something was printed on it.
std::size_t lay_out_pages(std::span<const std::uint8_t> bytes, Paper paper, PageSink& sink);

}  // namespace kanaprint::view
