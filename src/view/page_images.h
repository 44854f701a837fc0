// SPDX-License-Identifier: Apache-2.0
// A printer byte stream drawn into page pictures held in memory, each with
// the text the printer prints on it: for a program that shows the pages
// itself, as the printer application's web pages do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "view/page_raster.h"

namespace kanaprint::view {

struct PagePicture {
  std::vector<std::uint8_t> png;  // grey-scale PNG
  std::uint32_t width = 0;        // pixels
  std::uint32_t height = 0;
  // UTF-8: the page's characters in the order the printer prints them, a
  // line feed where a line ends and a space where the head skips room; a
  // character the printer has none for, and a user-defined kanji (the
  // stream holds its dots, not what it stands for), is U+FFFD.
  std::string text;
};

struct PagePictures {
  std::vector<PagePicture> pages;  // the first settings.max_pages pages
  std::size_t page_count = 0;      // every page the stream prints, drawn or not
  std::string error;               // why the pages could not be drawn; empty when they were
};

// The resolution at which every dot of the stream's bit images is a pixel
// of its own: 180, or 360 when one of them has more than 180 dots an inch.
int dots_per_inch_for(std::span<const std::uint8_t> bytes);

// Lays `bytes` out on settings.paper and draws them with the fonts named
// there, as kanaprint-view does; the same stream gives the same pages.
PagePictures draw_pages(std::span<const std::uint8_t> bytes, const RasterSettings& settings);

}  // namespace kanaprint::view
