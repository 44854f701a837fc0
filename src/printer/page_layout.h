// SPDX-License-Identifier: Apache-2.0
// The layout of a whole printer stream: the stream read as the printer
// reads it, item by item, with the page model following every item, and
// each character told where it lands on which page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "printer/bit_image.h"
#include "printer/page_model.h"

namespace kanaprint::printer {

struct PlacedCharacter {
  std::int64_t x;         // left edge of its cell, from the page's left edge
  std::int64_t baseline;  // from the page top
  std::int64_t width;     // of its cell: one column, two for a kanji
  char32_t character;     // 0: a byte or code without a character, shown as a box
  Face face;
  // A user-defined kanji's dots (then `character` is 0), valid while the
  // sink is told of it; nullptr for any other character.
  const UserKanjiPattern* pattern = nullptr;
};

// A bit image (ESC * of a mode the printer has) where the page model puts it.
struct PlacedImage {
  GraphicsPlacement at;
  BitImage image;
};

class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void character(const PlacedCharacter& placed) = 0;
  // A sink that shows no graphics leaves this alone.
  virtual void image(const PlacedImage&) {}
  // The page is done; returning false ends the layout.
  virtual bool end_page(const PageFrame& frame) = 0;
};

// Lays `bytes` out page by page into `sink` and returns the number of pages
// ended: by a form feed, by a line past the page length, or, at the end of
// the stream, the last page when something was printed on it.
std::size_t lay_out_pages(std::span<const std::uint8_t> bytes, Paper paper, PageSink& sink);

// Follows `bytes` on `model` without drawing: the commands and movements
// of a stream, and the room its characters take.
void follow_stream(std::span<const std::uint8_t> bytes, PageModel& model);

}  // namespace kanaprint::printer
