// SPDX-License-Identifier: Apache-2.0
#include "tests/app/picture_properties.h"

#include <algorithm>
#include <vector>

#include "app/picture.h"
#include "app/raster_page.h"
#include "tests/app/band_reading.h"
#include "tests/app/picture_files.h"

namespace kanaprint::app::tests {
namespace {

// Turns a run of bytes into a picture, a page and a head's reach, and checks the way from picture
// file to printed dots. check_picture_page decodes the bytes and reads the picture, page_rows
// draws it on the page, and check_placement compares the result with geometry worked out here from
// the picture and page. The same rows then go through RasterPage, and the dots read back from its
// bytes must match a dithering repeated here. The checks stop at the first problem and return it
// as text; an empty string also stands for input too short to use or a file refused with a reason.
struct Resolution {
  unsigned x, y;
};
constexpr Resolution kResolutions[] = {{180, 180}, {360, 360}, {360, 180}, {180, 90}};
constexpr unsigned kPpis[] = {0, 72, 200, 600};
// Pictures drawn here have at most 64 x 64 = 4096 pixels, so this limit is no ground for refusing
// them.
constexpr std::size_t kMaxPixels = 1 << 16;

// Low byte first: 0x2C, 0x01 gives 300. The span must hold two bytes.
std::size_t two_bytes(std::span<const std::uint8_t> at) { return at[0] | std::size_t{at[1]} << 8; }

// The pixels of the placed picture, page row by page row.
std::vector<std::vector<std::uint8_t>> page_rows(const PlacedPicture& placed, const PageArea& page) {
  std::vector<std::vector<std::uint8_t>> rows(page.height, std::vector<std::uint8_t>(page.width));
  for (std::size_t y = 0; y < page.height; ++y) placed.row(y, rows[y]);
  return rows;
}

// kAuto and kAutoFit get only the checks of the surroundings and the corners; the other scalings
// also have their size or edges checked. marked means that the black quarter came through its file
// exactly.
std::string check_placement(const GreyPicture& picture, const PageArea& page, Scaling scaling, Turn turn,
                            const PlacedPicture& placed, const std::vector<std::vector<std::uint8_t>>& rows,
                            bool marked) {
  // Signed, since a picture larger than the page can start left of it or above it. right and
  // bottom are one past the last dot.
  const std::int64_t left = placed.left(), top = placed.top(), right = left + placed.width(),
                     bottom = top + placed.height();
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      const auto px = static_cast<std::int64_t>(x), py = static_cast<std::int64_t>(y);
      const bool inside = px >= left && px < right && py >= top && py < bottom;
      if (!inside && rows[y][x] != 0xFF) return "a dot outside the placed picture is drawn";
    }
  }
  const auto width = static_cast<std::int64_t>(page.width), height = static_cast<std::int64_t>(page.height);
  const bool sideways = turn == Turn::kLandscape || turn == Turn::kReverseLandscape ||
                        (turn == Turn::kAuto && picture.width > picture.height && page.width < page.height);
  const std::int64_t turned_width = static_cast<std::int64_t>(sideways ? picture.height : picture.width);
  const std::int64_t turned_height = static_cast<std::int64_t>(sideways ? picture.width : picture.height);
  // Margins can add up to more than a small page: width 20 with margins of 15 and 15 leaves -10.
  // The fitted and own size checks are then skipped.
  const std::int64_t area_width = width - static_cast<std::int64_t>(page.left + page.right);
  const std::int64_t area_height = height - static_cast<std::int64_t>(page.top + page.bottom);
  if (scaling == Scaling::kFit && area_width > 0 && area_height > 0) {
    if (left < static_cast<std::int64_t>(page.left) || top < static_cast<std::int64_t>(page.top) ||
        right > width - static_cast<std::int64_t>(page.right) ||
        bottom > height - static_cast<std::int64_t>(page.bottom)) {
      return "a fitted picture reaches past the margins";
    }
    // Keeping the picture's proportions lets it fill one way and fall short in the other, so one
    // match is enough.
    if (placed.width() != area_width && placed.height() != area_height) return "a fitted picture fills neither way";
  }
  if (scaling == Scaling::kFill && (left > 0 || top > 0 || right < width || bottom < height)) {
    return "a filling picture leaves some of the page";
  }
  if (scaling == Scaling::kNone && area_width > 0 && area_height > 0) {
    // A sideways turn swaps the two resolutions along with the sides.
    const unsigned x_ppi = sideways ? picture.y_ppi : picture.x_ppi;
    const unsigned y_ppi = sideways ? picture.x_ppi : picture.y_ppi;
    // Rounds down, but to no less than one dot: 64 pixels without a resolution at 180 dpi give 64
    // * 180 / 200 = 57, and 1 pixel of 600 ppi at 90 dpi gives 1 rather than 0.
    const auto own = [](std::int64_t pixels, unsigned dpi, unsigned ppi) {
      return std::max<std::int64_t>(1, pixels * dpi / (ppi != 0 ? ppi : 200));
    };
    if (placed.width() != own(turned_width, page.x_dpi, x_ppi) ||
        placed.height() != own(turned_height, page.y_dpi, y_ppi)) {
      return "a picture at its own size is placed at another";
    }
  }

  // The black quarter at its corner: where the turn puts the picture's top left.
  if (!marked || placed.width() < 2 || placed.height() < 2 || turned_width < 2 || turned_height < 2) return {};
  Turn turned = turn;
  if (turned == Turn::kAuto) turned = sideways ? Turn::kLandscape : Turn::kPortrait;
  // The black corner is top left for portrait, bottom right for reverse portrait, bottom left for
  // landscape and top right for reverse landscape.
  const bool black_right = turned == Turn::kReversePortrait || turned == Turn::kReverseLandscape;
  const bool black_bottom = turned == Turn::kReversePortrait || turned == Turn::kLandscape;
  for (const bool at_right : {false, true}) {
    for (const bool at_bottom : {false, true}) {
      const std::int64_t x = at_right ? right - 1 : left, y = at_bottom ? bottom - 1 : top;
      // A corner that lies off the page has no dot to look at.
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      const std::uint8_t dot = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      const bool black = at_right == black_right && at_bottom == black_bottom;
      // The light pixels are drawn as 0x80 or more, so anything darker outside the black corner
      // means a wrong turn.
      if (black ? dot != 0 : dot < 0x80) return "the picture is turned the wrong way";
    }
  }
  return {};
}

}  // namespace

std::string check_picture_page(std::span<const std::uint8_t> data) {
  // Bytes 0 to 12 are read below without further checks; the pixels or file after them may be
  // empty.
  if (data.size() < 13) return {};
  const auto scaling = static_cast<Scaling>(data[0] % 5);
  const auto turn = static_cast<Turn>(data[0] / 5 % 5);
  const std::uint8_t choice = data[1];
  const Resolution resolution = kResolutions[choice & 3];
  const std::span<const std::uint8_t> rest = data.subspan(13);

  GreyPicture picture;
  std::string error;
  bool marked = false;
  if ((choice & 8) == 0) {
    // A picture of its own with its black quarter, in a file of its own.
    std::vector<std::uint8_t> drawn;
    const auto width = static_cast<std::uint32_t>(data[2] % 64 + 1u);
    const auto height = static_cast<std::uint32_t>(data[3] % 64 + 1u);
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        // Odd sizes round the quarter up: 5 pixels give 3 black ones, and a single pixel is all
        // black.
        const bool quarter = 2 * x < width && 2 * y < height;
        const std::size_t i = drawn.size();
        // Halving the byte and setting the top bit keeps it within 0x80 to 0xFF; a short input is
        // repeated over the picture.
        drawn.push_back(quarter ? 0 : rest.empty() ? 0xC0 : static_cast<std::uint8_t>(0x80 | rest[i % rest.size()] >> 1));
      }
    }
    const unsigned ppi = kPpis[choice >> 4 & 3];
    const bool jpeg = (choice & 0x40) != 0;
    const std::vector<std::uint8_t> file = jpeg ? make_jpeg(width, height, drawn, ppi) : make_png(width, height, 1, drawn, ppi);
    if (!read_picture(file, kMaxPixels, picture, error)) return "a picture file of its own is refused: " + error;
    // A PNG stores pixels a metre, 2835 for 72 ppi, which must still come back as 72.
    if (picture.width != width || picture.height != height || picture.x_ppi != ppi || picture.y_ppi != ppi) {
      return "a picture file reads back at another size or resolution";
    }
    // A JPEG file's pixels are near the picture's only.
    if (!jpeg && picture.pixels != drawn) return "a PNG file reads back as other pixels";
    // JPEG loss can move black off 0, which the corner check demands exactly.
    marked = !jpeg;
  } else if (!read_picture(rest, kMaxPixels, picture, error)) {
    // Refusing a file from the input is a valid outcome, provided a reason is given.
    return error.empty() ? "a picture file refused without a reason" : "";
  } else if (picture.pixels.size() != picture.width * picture.height || picture.pixels.size() > kMaxPixels) {
    return "a picture file read into another number of pixels";
  }

  PageArea page;
  page.width = two_bytes(data.subspan(4)) % 600 + 1;
  page.height = two_bytes(data.subspan(6)) % 200 + 1;
  if ((choice & 4) == 0) {
    page.left = data[8] % 64u, page.right = data[9] % 64u, page.top = data[10] % 64u, page.bottom = data[11] % 64u;
  }
  page.x_dpi = resolution.x;
  page.y_dpi = resolution.y;
  const PlacedPicture placed(picture, page, scaling, turn);
  const auto rows = page_rows(placed, page);
  if (std::string problem = check_placement(picture, page, scaling, turn, placed, rows, marked); !problem.empty()) {
    return problem;
  }

  // The page's rows printed: dithered, cut at the head's reach and the page length.
  DitherMatrix dither;
  // The cast keeps the value modulo 256: cell 0, 0 holds 91, and the next in its row 572 - 512 =
  // 60. Neighbours differ, so a shifted matrix shows up in the dots.
  for (std::size_t y = 0; y < 16; ++y)
    for (std::size_t x = 0; x < 16; ++x) dither[y][x] = static_cast<std::uint8_t>((x * 37 + y * 101 + 7) * 13);
  const RasterFormat format{Pixels::kGrey8, page.width, resolution.x, resolution.y};
  if (RasterPage::unprintable(format)) return "a resolution of the printer's is refused";
  const std::size_t short_of = data[12] % 32u;
  // At least one dot stays in reach, even when the head falls short by more than the page's width.
  const std::size_t reach_dots = page.width > short_of ? page.width - short_of : 1;
  const auto units = [&resolution](std::size_t dots) {
    return static_cast<std::int64_t>(dots) * kUnitsPerInch / resolution.x;
  };
  // Printed rows are as dense as the dots across, so at 360 x 180 and 180 x 90 dpi each page row
  // is printed twice.
  const std::size_t repeat = resolution.x / resolution.y;
  const bool cut_down = (data[12] & 0x80) != 0;
  // Heights are counted in printed rows, hence units at the x resolution too. 200 page rows
  // printed twice are cut at 400 / 2 + 1 = 201.
  PaperReach reach{units(reach_dots), units(page.width), cut_down ? units(page.height * repeat / 2 + 1) : 0};
  RasterPage raster(format, reach, dither);
  std::vector<std::uint8_t> bytes;
  const auto keep = [&bytes](std::span<const std::uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); };
  keep(raster.start());
  for (const auto& row : rows) keep(raster.add_row(row));
  keep(raster.end());

  // The cap keeps y / repeat within the page's rows in the comparison below.
  const std::size_t printed = std::min(page.height * repeat, raster.printed_rows());
  const std::size_t dots = raster.printed_width();
  // Also keeps the lookup of rows by x within bounds below.
  if (dots > reach_dots || dots > page.width) return "dots printed past the head's reach";
  const ReadPage read = read_page(bytes, resolution.x == 180 ? Density::k180 : Density::k360, dots, printed);
  if (!read.error.empty()) return "the bands do not read back: " + read.error;
  // The matrix follows the printed row, not the page row: with repeat 2, printed rows 6 and 7 both
  // take page row 3 but matrix rows 6 and 7, so they can differ. As equal values print, grey 0 is
  // black in every cell.
  const auto want = make_rows(dots, printed, [&](std::size_t x, std::size_t y) {
    return rows[y / repeat][x] <= dither[y % 16][x % 16];
  });
  if (read.rows != want) return "the bands print other dots than the dithered picture";
  return {};
}

}  // namespace kanaprint::app::tests
