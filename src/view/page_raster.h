// SPDX-License-Identifier: Apache-2.0
// Draws laid-out pages into grey-scale pictures (FreeType for the glyphs)
// and hands each to a page writer: the page folder, which writes it as a
// PNG file, or pictures kept in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "printer/page_layout.h"
#include "view/page_writer.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kanaprint::view {

struct RasterSettings {
  std::string mincho_file;
  std::string gothic_file;
  int dpi = 180;
  printer::Paper paper{};
  bool frame = false;          // dotted lines at the margins and the page length
  std::size_t max_pages = 0;   // pictures written at most
};

class PageRaster final : public printer::PageSink {
 public:
  // The pages go to `writer`, which must outlive the raster.
  PageRaster(RasterSettings settings, PageWriter& writer);
  ~PageRaster() override;
  PageRaster(const PageRaster&) = delete;
  PageRaster& operator=(const PageRaster&) = delete;

  // Loads the fonts and makes the page; false, with error() set, when that fails.
  bool open();

  void character(const printer::PlacedCharacter& placed) override;
  void image(const printer::PlacedImage& placed) override;
  bool end_page(const printer::PageFrame& frame) override;

  const std::string& error() const { return error_; }
  std::size_t written() const { return written_; }
  // A page past max_pages was ended, and the layout stopped there.
  bool cut_short() const { return cut_short_; }

 private:
  std::int64_t px(std::int64_t units) const;
  void darken(std::int64_t x, std::int64_t y, std::uint8_t ink);
  std::int64_t dot_px(std::int64_t dot_units) const;
  void draw_box(const printer::PlacedCharacter& placed);
  void draw_pattern(const printer::PlacedCharacter& placed);
  void draw_frame(const printer::PageFrame& frame);

  RasterSettings settings_;
  PageWriter& writer_;
  std::string error_;
  std::size_t written_ = 0;
  bool cut_short_ = false;
  std::int64_t width_ = 0;   // pixels
  std::int64_t height_ = 0;
  std::vector<std::uint8_t> pixels_;  // 255 white, 0 black, row by row
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* faces_[2] = {nullptr, nullptr};  // by Face
};

}  // namespace kanaprint::view
