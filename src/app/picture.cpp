// SPDX-License-Identifier: Apache-2.0
// A PNG file through libpng's simplified reader, straight into grey; the
// placement samples the picture at the middle of each page dot.
#include "app/picture.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace kanaprint::app {
namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned kDefaultPpi = 200;           // of a picture printed at its own size that tells none
constexpr std::int64_t kLongestSide = 1 << 30;  // dots of a placed picture at most

std::uint32_t big_endian(std::span<const std::uint8_t> bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The pixels an inch of a pHYs chunk in metres, before the first IDAT.
void read_resolution(std::span<const std::uint8_t> file, GreyPicture& picture) {
  std::size_t at = sizeof kPngSignature;
  while (file.size() - at >= 12) {
    const std::uint32_t length = big_endian(file.subspan(at, 4));
    const auto type = file.subspan(at + 4, 4);
    if (std::memcmp(type.data(), "IDAT", 4) == 0) return;
    if (length > file.size() - at - 12) return;
    if (std::memcmp(type.data(), "pHYs", 4) == 0 && length == 9 && file[at + 16] == 1) {
      // 0.0254 metres an inch, to the nearest pixel.
      const auto per_inch = [](std::uint32_t per_metre) {
        return static_cast<unsigned>((std::uint64_t{per_metre} * 254 + 5000) / 10000);
      };
      picture.x_ppi = per_inch(big_endian(file.subspan(at + 8, 4)));
      picture.y_ppi = per_inch(big_endian(file.subspan(at + 12, 4)));
      return;
    }
    at += 12 + std::size_t{length};
  }
}

// The placed size of a picture `width` x `height` dots (a turned one's)
// within `area_width` x `area_height`: fitted within it, or covering it.
void scale(std::int64_t width, std::int64_t height, std::int64_t area_width, std::int64_t area_height,
           const PageArea& page, bool cover, std::int64_t& placed_width, std::int64_t& placed_height) {
  // The picture's height in dots for a width, its pixels square.
  const auto height_for = [&](std::int64_t w) { return w * height * page.y_dpi / (width * page.x_dpi); };
  const auto width_for = [&](std::int64_t h) { return h * width * page.x_dpi / (height * page.y_dpi); };
  placed_width = area_width;
  placed_height = height_for(area_width);
  if (cover ? placed_height < area_height : placed_height > area_height) {
    placed_height = area_height;
    placed_width = width_for(area_height);
  }
}

}  // namespace

bool read_png(std::span<const std::uint8_t> file, std::size_t max_pixels, GreyPicture& picture, std::string& error) {
  picture = GreyPicture{};
  if (file.size() < sizeof kPngSignature || std::memcmp(file.data(), kPngSignature, sizeof kPngSignature) != 0) {
    error = "The file is no PNG picture.";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
    error = std::string("The PNG picture cannot be read: ") + image.message + ".";
    png_image_free(&image);
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > max_pixels || image.height > max_pixels / image.width) {
    error = "The PNG picture has " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " pixels, more than the " + std::to_string(max_pixels) + " printed at most.";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_GRAY;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels.assign(picture.width * picture.height, 0xFF);
  const png_color white{0xFF, 0xFF, 0xFF};
  if (png_image_finish_read(&image, &white, picture.pixels.data(), 0, nullptr) == 0) {
    error = std::string("The PNG picture is damaged: ") + image.message + ".";
    png_image_free(&image);
    return false;
  }
  read_resolution(file, picture);
  return true;
}

PlacedPicture::PlacedPicture(const GreyPicture& picture, const PageArea& page, Scaling scaling, Turn turn)
    : picture_(picture) {
  const auto w = static_cast<std::int64_t>(picture.width);
  const auto h = static_cast<std::int64_t>(picture.height);
  const auto page_width = static_cast<std::int64_t>(page.width);
  const auto page_height = static_cast<std::int64_t>(page.height);
  const bool no_margins = page.left == 0 && page.right == 0 && page.top == 0 && page.bottom == 0;
  if (w == 0 || h == 0 || page.x_dpi == 0 || page.y_dpi == 0) return;

  if (turn == Turn::kAuto) turn = w > h && page.width < page.height ? Turn::kLandscape : Turn::kPortrait;
  switch (turn) {
    case Turn::kAuto:
    case Turn::kPortrait:
      origin_ = 0, across_ = 1, down_ = w;
      break;
    case Turn::kReversePortrait:  // upside down
      origin_ = w * h - 1, across_ = -1, down_ = -w;
      break;
    case Turn::kLandscape:  // a quarter turn to the left: the right column on top
      origin_ = w - 1, across_ = w, down_ = -1;
      break;
    case Turn::kReverseLandscape:  // a quarter turn to the right: the left column on top
      origin_ = (h - 1) * w, across_ = -w, down_ = 1;
      break;
  }
  const bool sideways = turn == Turn::kLandscape || turn == Turn::kReverseLandscape;
  turned_width_ = sideways ? h : w;
  turned_height_ = sideways ? w : h;
  const unsigned x_ppi = sideways ? picture.y_ppi : picture.x_ppi;
  const unsigned y_ppi = sideways ? picture.x_ppi : picture.y_ppi;

  // The area within the margins, or the whole page when filling it.
  std::int64_t area_left = 0, area_top = 0, area_width = page_width, area_height = page_height;
  if (scaling != Scaling::kFill) {
    area_left = static_cast<std::int64_t>(page.left);
    area_top = static_cast<std::int64_t>(page.top);
    area_width -= static_cast<std::int64_t>(page.left + page.right);
    area_height -= static_cast<std::int64_t>(page.top + page.bottom);
  }
  if (area_width <= 0 || area_height <= 0) return;

  // At its own size, where it has one and it fits.
  const auto natural = [&](unsigned ppi, std::int64_t pixels, unsigned dpi) {
    return std::clamp<std::int64_t>(pixels * dpi / (ppi != 0 ? ppi : kDefaultPpi), 1, kLongestSide);
  };
  if (scaling == Scaling::kAuto || scaling == Scaling::kAutoFit) {
    const bool fits = x_ppi != 0 && y_ppi != 0 && natural(x_ppi, turned_width_, page.x_dpi) <= area_width &&
                      natural(y_ppi, turned_height_, page.y_dpi) <= area_height;
    scaling = fits ? Scaling::kNone : scaling == Scaling::kAuto && no_margins ? Scaling::kFill : Scaling::kFit;
  }
  if (scaling == Scaling::kNone) {
    width_ = natural(x_ppi, turned_width_, page.x_dpi);
    height_ = natural(y_ppi, turned_height_, page.y_dpi);
  } else {
    scale(turned_width_, turned_height_, area_width, area_height, page, scaling == Scaling::kFill, width_, height_);
    width_ = std::clamp<std::int64_t>(width_, 1, kLongestSide);
    height_ = std::clamp<std::int64_t>(height_, 1, kLongestSide);
  }
  left_ = area_left + (area_width - width_) / 2;
  top_ = area_top + (area_height - height_) / 2;

  const std::int64_t first = std::max<std::int64_t>(left_, 0);
  const std::int64_t last = std::min(left_ + width_, page_width);
  for (std::int64_t x = first; x < last; ++x) {
    const std::int64_t c = (2 * (x - left_) + 1) * turned_width_ / (2 * width_);
    columns_.push_back(c * across_);
  }
}

void PlacedPicture::row(std::size_t y, std::span<std::uint8_t> row) const {
  std::fill(row.begin(), row.end(), 0xFF);
  const auto line = static_cast<std::int64_t>(y);
  if (columns_.empty() || line < top_ || line >= top_ + height_) return;
  const std::int64_t r = (2 * (line - top_) + 1) * turned_height_ / (2 * height_);
  const auto first = static_cast<std::size_t>(std::max<std::int64_t>(left_, 0));
  if (first >= row.size()) return;
  const std::uint8_t* base = picture_.pixels.data() + origin_ + r * down_;  // column 0 of the turned row
  const std::size_t count = std::min(columns_.size(), row.size() - first);
  for (std::size_t i = 0; i < count; ++i) row[first + i] = base[columns_[i]];
}

}  // namespace kanaprint::app
