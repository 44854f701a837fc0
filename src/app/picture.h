// SPDX-License-Identifier: Apache-2.0
// Pictures as the printer prints them: a PNG or JPEG file read into grey pixels,
// then placed on the page as a job's print-scaling and orientation say,
// and handed over a page row at a time at the job's resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kanaprint::app {

// Pixels a picture may have at most: a grey byte each is kept in memory.
inline constexpr std::size_t kMaxPicturePixels = std::size_t{1} << 26;

// 8-bit grey, 0 black and 255 white, row after row from the top left.
struct GreyPicture {
  std::size_t width = 0;
  std::size_t height = 0;
  unsigned x_ppi = 0;  // pixels an inch as the file tells them; 0 when it does not
  unsigned y_ppi = 0;
  std::vector<std::uint8_t> pixels;
};

// Reads a PNG file: colour taken as its luminance, transparency over white.
// False, with `error` set, for a file that is no PNG, is damaged, or has
// more than `max_pixels` pixels.
bool read_png(std::span<const std::uint8_t> file, std::size_t max_pixels, GreyPicture& picture, std::string& error);

// Reads a JPEG file, colour taken as its luminance; false as read_png.
bool read_jpeg(std::span<const std::uint8_t> file, std::size_t max_pixels, GreyPicture& picture, std::string& error);

// Reads a PNG or a JPEG file, told from its first bytes; false as read_png.
bool read_picture(std::span<const std::uint8_t> file, std::size_t max_pixels, GreyPicture& picture,
                  std::string& error);

// IPP's print-scaling.
enum class Scaling : std::uint8_t {
  // At its own size when it fits, else fitted (filling a page without margins).
  kAuto,
  kAutoFit,  // at its own size when it fits, else fitted
  kFill,     // the whole page covered, the picture cut to it
  kFit,      // as large as fits within the margins
  kNone,     // at its own size (200 pixels an inch when it tells none), cut to the page
};

// IPP's orientation-requested; kAuto turns a picture wider than tall onto
// a page taller than wide.
enum class Turn : std::uint8_t { kAuto, kPortrait, kLandscape, kReverseLandscape, kReversePortrait };

// The page in dots of the job's resolution.
struct PageArea {
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t left = 0, right = 0, top = 0, bottom = 0;  // margins
  unsigned x_dpi = 0;
  unsigned y_dpi = 0;
};

// A picture on a page: each page row, white where the picture is not. The
// picture must outlive it.
class PlacedPicture {
 public:
  PlacedPicture(const GreyPicture& picture, const PageArea& page, Scaling scaling, Turn turn);

  // Page row `y` into `row`, which holds the page's width.
  void row(std::size_t y, std::span<std::uint8_t> row) const;

  // Where the picture lies on the page, in dots; it may reach past the page.
  std::int64_t left() const { return left_; }
  std::int64_t top() const { return top_; }
  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }

 private:
  const GreyPicture& picture_;
  std::int64_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  // A placed dot (column c, row r of the turned picture) is the pixel at
  // origin_ + c * across_ + r * down_.
  std::int64_t origin_ = 0, across_ = 1, down_ = 0;
  std::int64_t turned_width_ = 0, turned_height_ = 0;
  std::vector<std::int64_t> columns_;  // c * across_ of each page column the picture covers
};

}  // namespace kanaprint::app
