// SPDX-License-Identifier: Apache-2.0
#include "tests/view/picture_properties.h"

#include <png.h>

#include <vector>

#include "glyphs/fonts.h"
#include "printer/characters.h"
#include "printer/page_layout.h"
#include "view/page_images.h"

namespace kanaprint::view::tests {
namespace {

using printer::Paper;

// Small papers, as a picture costs by its pixels; their edges are as near.
constexpr Paper kPapers[] = {{720, 540}, {1080, 720}, {360, 360}, {1440, 360}};  // 1/360 inch

// The characters the layout places on each page, as a page's text gives
// them (a character without one, or a user-defined kanji, as U+FFFD),
// without the spaces.
class PageTexts final : public printer::PageSink {
 public:
  void character(const printer::PlacedCharacter& placed) override {
    if (placed.character == U' ') return;
    printer::append_utf8(text_, placed.character != 0 ? placed.character : 0xFFFD);
  }
  bool end_page(const printer::PageFrame&) override {
    pages.push_back(std::move(text_));
    text_.clear();
    return true;
  }
  std::vector<std::string> pages;

 private:
  std::string text_;
};

std::string without_blanks(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\n') out.push_back(c);
  }
  return out;
}

// The size a PNG's header gives; 0 x 0 when it is no PNG. (Reading its
// pixels back would cost more than drawing them.)
void read_size(const std::vector<std::uint8_t>& png, std::uint32_t& width, std::uint32_t& height) {
  width = height = 0;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return;
  width = image.width;
  height = image.height;
  png_image_free(&image);
}

}  // namespace

std::string check_pictures(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  static const std::string mincho = glyphs::find_font_file(glyphs::kMinchoFamily);
  static const std::string gothic = glyphs::find_font_file(glyphs::kGothicFamily);
  if (mincho.empty() || gothic.empty()) return "the IPA fonts are missing";
  const std::uint8_t choice = data[0];
  const std::span<const std::uint8_t> stream = data.subspan(1);
  RasterSettings settings;
  settings.mincho_file = mincho;
  settings.gothic_file = gothic;
  settings.paper = kPapers[choice & 3];
  settings.frame = (choice & 4) != 0;
  settings.max_pages = (choice >> 3 & 3) + 1u;
  settings.dpi = (choice & 32) != 0 ? 360 : dots_per_inch_for(stream);

  const PagePictures pictures = draw_pages(stream, settings);
  if (!pictures.error.empty()) return "no pictures: " + pictures.error;
  PageTexts layout;
  const std::size_t pages = printer::lay_out_pages(stream, settings.paper, layout);
  if (pictures.page_count != pages) return "the pages counted are not the pages laid out";
  if (pictures.pages.size() != std::min(pages, settings.max_pages)) return "other pictures than the pages asked for";
  const auto width = static_cast<std::uint32_t>(settings.paper.width * settings.dpi / 360);
  const auto height = static_cast<std::uint32_t>(settings.paper.height * settings.dpi / 360);
  for (std::size_t i = 0; i < pictures.pages.size(); ++i) {
    const PagePicture& page = pictures.pages[i];
    std::uint32_t read_width = 0;
    std::uint32_t read_height = 0;
    read_size(page.png, read_width, read_height);
    if (read_width != width || read_height != height || page.width != width || page.height != height) {
      return "picture " + std::to_string(i + 1) + " is not the paper's size";
    }
    if (without_blanks(page.text) != without_blanks(layout.pages[i])) {
      return "the text of page " + std::to_string(i + 1) + " is not its characters";
    }
  }
  return {};
}

}  // namespace kanaprint::view::tests
