// SPDX-License-Identifier: Apache-2.0
// The pictures are PNG-encoded as each page is ended; the text is gathered
// from the same placed characters that are drawn. A stream cut short at
// max_pages is laid out once more, without drawing, for its page count.
#include "view/page_images.h"

#include <png.h>

#include <utility>

#include "printer/bit_image.h"
#include "printer/characters.h"
#include "printer/commands.h"
#include "printer/page_layout.h"
#include "printer/stream_parser.h"

namespace kanaprint::view {

using namespace printer;

namespace {

constexpr char32_t kNoCharacter = 0xFFFD;
constexpr int kLowDpi = 180;
constexpr int kHighDpi = 360;

// Each page as a PNG in memory.
class MemoryPages final : public PageWriter {
 public:
  explicit MemoryPages(std::vector<PagePicture>& pages) : pages_(pages) {}

  bool write_page(std::size_t, std::span<const std::uint8_t> pixels, std::uint32_t width,
                  std::uint32_t height) override {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_GRAY;
    PagePicture page;
    page.width = width;
    page.height = height;
    png_alloc_size_t size = 0;
    // The first call measures, the second writes.
    bool written = png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) != 0;
    if (written) {
      page.png.resize(size);
      written = png_image_write_to_memory(&image, page.png.data(), &size, 0, pixels.data(), 0, nullptr) != 0;
      page.png.resize(size);
    }
    if (!written) {
      error_ = std::string("cannot encode a page: ") + image.message;
      png_image_free(&image);
      return false;
    }
    pages_.push_back(std::move(page));
    return true;
  }

  const std::string& error() const override { return error_; }

 private:
  std::vector<PagePicture>& pages_;
  std::string error_;
};

// Hands every event on to the raster and keeps the text of each page it
// draws.
class TextOfPages final : public PageSink {
 public:
  TextOfPages(PageRaster& raster, std::vector<PagePicture>& pages) : raster_(raster), pages_(pages) {}

  void character(const PlacedCharacter& placed) override {
    if (started_ && placed.baseline != baseline_) {
      end_line();
      text_.push_back('\n');
    } else if (started_ && placed.x > right_) {
      text_.push_back(' ');
    }
    append_utf8(text_, placed.character != 0 ? placed.character : kNoCharacter);
    started_ = true;
    baseline_ = placed.baseline;
    right_ = placed.x + placed.width;
    raster_.character(placed);
  }

  void image(const PlacedImage& placed) override { raster_.image(placed); }

  bool end_page(const PageFrame& frame) override {
    if (!raster_.end_page(frame)) return false;
    end_line();
    pages_.back().text = std::move(text_);
    text_.clear();
    started_ = false;
    return true;
  }

 private:
  // A line's blanks at its end are room, not text.
  void end_line() {
    while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  }

  PageRaster& raster_;
  std::vector<PagePicture>& pages_;
  std::string text_;
  bool started_ = false;
  std::int64_t baseline_ = 0;
  std::int64_t right_ = 0;
};

// Counts pages and draws nothing.
class PageCount final : public PageSink {
 public:
  void character(const PlacedCharacter&) override {}
  bool end_page(const PageFrame&) override { return true; }
};

}  // namespace

int dots_per_inch_for(std::span<const std::uint8_t> bytes) {
  StreamParser parser(bytes);
  Item item;
  while (parser.next(item)) {
    if (item.kind != ItemKind::kCommand || item.command->shape != Shape::kBitImage) continue;
    const BitImageMode* mode = BitImage(parser.bytes_of(item).subspan(2)).mode();
    if (mode != nullptr && mode->dpi > kLowDpi) return kHighDpi;
  }
  return kLowDpi;
}

PagePictures draw_pages(std::span<const std::uint8_t> bytes, const RasterSettings& settings) {
  PagePictures result;
  MemoryPages writer(result.pages);
  PageRaster raster(settings, writer);
  if (!raster.open()) {
    result.error = raster.error();
    return result;
  }
  TextOfPages sink(raster, result.pages);
  result.page_count = lay_out_pages(bytes, settings.paper, sink);
  if (!raster.error().empty()) {
    result.error = raster.error();
    return result;
  }
  if (raster.cut_short()) {
    PageCount count;
    result.page_count = lay_out_pages(bytes, settings.paper, count);
  }
  return result;
}

}  // namespace kanaprint::view
