// SPDX-License-Identifier: Apache-2.0
// A PNG file through libpng's simplified reader and a JPEG file through
// libjpeg, each straight into grey; the placement samples the picture at
// the middle of each page dot.
#include "app/picture.h"

// jpeglib.h needs the size_t and FILE of C declared before it.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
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

namespace {

// libjpeg reports an error by calling error_exit, which must not return:
// it jumps back to read_jpeg, past libjpeg's own frames only.
struct JpegFailure {
  jpeg_error_mgr manager;  // first, as libjpeg sees it
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_failed(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  (*info->err->format_message)(info, failure->message);
  std::longjmp(failure->back, 1);
}

void jpeg_warning(j_common_ptr, int) {}  // a damaged file is told by its error

}  // namespace

// No object with a destructor is made between the setjmp and the end of
// the decoding: the jump back skips none.
bool read_jpeg(std::span<const std::uint8_t> file, std::size_t max_pixels, GreyPicture& picture, std::string& error) {
  picture = GreyPicture{};
  jpeg_decompress_struct info{};
  JpegFailure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_failed;
  failure.manager.emit_message = jpeg_warning;
  bool too_large = false;
  if (setjmp(failure.back) != 0) {
    jpeg_destroy_decompress(&info);
    error = std::string("The JPEG picture cannot be read: ") + failure.message + ".";
    picture = GreyPicture{};
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  const std::size_t width = info.image_width, height = info.image_height;
  too_large = width == 0 || height == 0 || width > max_pixels || height > max_pixels / width;
  if (!too_large) {
    info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(width * height);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = picture.pixels.data() + std::size_t{info.output_scanline} * width;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // Dots an inch, or a centimetre.
    if (info.density_unit == 1) {
      picture.x_ppi = info.X_density;
      picture.y_ppi = info.Y_density;
    } else if (info.density_unit == 2) {
      picture.x_ppi = (info.X_density * 254u + 50) / 100;
      picture.y_ppi = (info.Y_density * 254u + 50) / 100;
    }
  }
  jpeg_destroy_decompress(&info);
  if (too_large) {
    error = "The JPEG picture has " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, more than the " + std::to_string(max_pixels) + " printed at most.";
    return false;
  }
  return true;
}

bool read_picture(std::span<const std::uint8_t> file, std::size_t max_pixels, GreyPicture& picture,
                  std::string& error) {
  if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF)
    return read_jpeg(file, max_pixels, picture, error);
  return read_png(file, max_pixels, picture, error);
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
