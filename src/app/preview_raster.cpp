// SPDX-License-Identifier: Apache-2.0
// PAPPL 1.3 hands a raster page over with the page's own header when the
// page has 8 bits a pixel (the job's output, 8-bit grey for these drivers,
// has as many); a 1-bit page goes with the header PAPPL made for the job,
// its rows as they came in a buffer as long as the longer of the two rows,
// white of 8-bit grey past the page's own; no more rows than the job's
// header has, and the rows the page lacks blank. The raster job reads a
// page's rows by the page's own header, as here, and a file that ends
// inside a page ends its job there, the page printed as far as it came.
#include "app/preview_raster.h"

#include <cups/raster.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app/jobs.h"
#include "app/raster_page.h"
#include "base/bytes.h"

namespace kanaprint::app {
namespace {

struct Reader {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
};

ssize_t read_file(void* context, unsigned char* buffer, std::size_t length) {
  auto& reader = *static_cast<Reader*>(context);
  const std::size_t n = std::min(length, reader.file.size() - reader.at);
  if (n > 0) std::memcpy(buffer, reader.file.data() + reader.at, n);
  reader.at += n;
  return static_cast<ssize_t>(n);
}

struct RasterCloser {
  void operator()(cups_raster_t* raster) const { cupsRasterClose(raster); }
};

// Bytes of a row at most: 64 inches of 8-bit grey at 2400 dpi, more than
// any paper; a row the file claims longer is never allocated.
constexpr std::size_t kMaxRowBytes = 64 * 2400;

// A page PAPPL takes: rows of 1 or 8 bits a colour, chunked, as long as
// their width says.
bool well_formed(const cups_page_header2_t& page) {
  return page.cupsWidth != 0 && page.cupsHeight != 0 && page.cupsBytesPerLine <= kMaxRowBytes &&
         (page.cupsBitsPerColor == 1 || page.cupsBitsPerColor == 8) &&
         header_number(page.cupsColorOrder) == CUPS_ORDER_CHUNKED &&
         page.cupsBytesPerLine == (std::size_t{page.cupsWidth} * page.cupsBitsPerPixel + 7) / 8;
}

// Reads and drops the page's rows from row `y` on; false where the file
// ends first.
bool drop_rows(cups_raster_t* raster, const cups_page_header2_t& page, std::vector<std::uint8_t>& row, unsigned y) {
  for (; y < page.cupsHeight; ++y)
    if (cupsRasterReadPixels(raster, row.data(), page.cupsBytesPerLine) == 0) return false;
  return true;
}

std::string ends_inside(unsigned number) { return "The raster pages end inside page " + std::to_string(number) + "."; }

}  // namespace

bool print_raster(const pappl_pr_options_t& options, const Carriage& carriage, std::span<const std::uint8_t> file,
                  PrinterOut& out, std::string& error) {
  // The header PAPPL makes for the job: 8-bit grey of its media and resolution.
  cups_page_header2_t job{};
  if (!cupsRasterInitPWGHeader(&job, pwgMediaForPWG(options.media.size_name), "sgray_8", options.printer_resolution[0],
                               options.printer_resolution[1], "one-sided", "normal")) {
    error = "The paper has no size.";
    return false;
  }
  Reader reader{file};
  const std::unique_ptr<cups_raster_t, RasterCloser> raster(cupsRasterOpenIO(read_file, &reader, CUPS_RASTER_READ));
  cups_page_header2_t page{};
  if (!raster || !cupsRasterReadHeader2(raster.get(), &page)) {
    error = "The raster pages cannot be read.";
    return false;
  }
  out.write(kReset);
  bool printed = true;
  unsigned number = 0;
  do {
    ++number;
    if (!well_formed(page) || page.cupsBitsPerPixel > 8) {
      error = page.cupsBitsPerPixel > 8 ? "The raster pages are in colour, which the printer does not print."
                                        : "The raster pages are damaged.";
      printed = false;
      break;
    }
    // A page outside the pages asked for is read and dropped, as the raster
    // job drops it.
    if (number < options.first_page || number > options.last_page) {
      std::vector<std::uint8_t> row(page.cupsBytesPerLine);
      if (drop_rows(raster.get(), page, row, 0)) continue;
      error = ends_inside(number);
      printed = false;
      break;
    }
    const bool own = page.cupsBitsPerPixel == 8;
    const cups_page_header2_t& header = own ? page : job;
    const std::optional<RasterFormat> format = raster_format_of(page, !own, error);
    if (!format) {
      printed = false;
      break;
    }
    RasterPage banded(*format, paper_reach(options, carriage), dither_of(options));
    out.write(banded.start());
    std::vector<std::uint8_t> row(std::max(header.cupsBytesPerLine, page.cupsBytesPerLine), 0xFF);
    const std::size_t row_bytes = format->pixels == Pixels::kBlack1 ? (format->width + 7) / 8 : format->width;
    const std::span<const std::uint8_t> handed(row.data(), std::min(row_bytes, row.size()));
    unsigned y = 0;
    bool cut = false;  // the file ends inside the page
    for (; y < page.cupsHeight && y < header.cupsHeight && !out.failed(); ++y) {
      cut = cupsRasterReadPixels(raster.get(), row.data(), page.cupsBytesPerLine) == 0;
      if (cut) break;
      out.write(banded.add_row(handed));
    }
    if (y < page.cupsHeight) {
      // The rows past the header's are read and dropped.
      cut = cut || !drop_rows(raster.get(), page, row, y);
    } else {
      // Blank rows to the header's height, white in the page's own colours.
      const unsigned space = header_number(page.cupsColorSpace);
      const bool ink = space == CUPS_CSPACE_K || space == CUPS_CSPACE_CMYK;
      std::memset(row.data(), ink ? 0x00 : 0xFF, page.cupsBytesPerLine);
      for (; y < header.cupsHeight && !out.failed(); ++y) out.write(banded.add_row(handed));
    }
    out.write(banded.end());
    // As the raster job ends: the page printed as far as it came, and no more.
    if (cut) {
      error = ends_inside(number);
      printed = false;
      break;
    }
  } while (!out.failed() && cupsRasterReadHeader2(raster.get(), &page));
  out.write(kReset);
  return printed;
}

}  // namespace kanaprint::app
