// SPDX-License-Identifier: Apache-2.0
// The pages of the picture round trip: a raster page of a known pattern to
// print, and the comparison of the page kanaprint-view draws from the
// printer's bytes with the raster the page was printed from.
//
//   raster_pages write FILE pwg|urf black_1|sgray_8 MEDIA XDPI YDPI
//   raster_pages compare FILE PNG DPI REACH
//
// `compare` reads the first page of FILE (PWG or Apple raster) and the
// picture PNG drawn at DPI; a pixel must be black where the raster's dot
// under it is black and the dot lies within REACH (1/360 inch from the left
// edge: the narrower of the paper and the head), and white everywhere else.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cups/cups.h>
#include <cups/raster.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The pattern, in dots of the page: a frame on the page's edges, a
// checkerboard, a solid block, stripes one and two dots wide, single dots
// on odd rows and columns, a diagonal, scattered dots, a wide blank gap, and
// a hatch down to the last rows.
bool pattern(unsigned x, unsigned y, unsigned width, unsigned height) {
  if (x == 0 || y == 0 || x + 1 == width || y + 1 == height) return true;
  const auto in = [x, y](unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
  };
  if (in(16, 16, 80, 80)) return (x + y) % 2 == 0;
  if (in(96, 16, 160, 80)) return true;
  if (in(176, 16, 240, 80)) return x % 2 == 0;
  if (in(256, 16, 320, 80)) return x % 4 < 2;
  if (in(336, 16, 400, 80)) return y % 3 == 0;
  if (x == 401 && y % 2 == 1 && y < 80) return true;
  if (y >= 100 && y + 100 < height && x == y + 50) return true;
  if (in(16, 120, 400, 200)) return (x * 7919u + y * 104729u) % 11 < 3;
  if (y + 40 >= height && y + 2 < height && x >= 16 && x < 600) return (x / 3 + y) % 4 == 0;
  return false;
}

int write_page(const char* file, const char* format, const char* type, const char* media, unsigned x_dpi,
               unsigned y_dpi) {
  const pwg_media_t* size = pwgMediaForPWG(media);
  if (size == nullptr) {
    std::fprintf(stderr, "raster_pages: no media %s\n", media);
    return 1;
  }
  cups_page_header2_t header;
  if (cupsRasterInitPWGHeader(&header, const_cast<pwg_media_t*>(size), type, static_cast<int>(x_dpi),
                              static_cast<int>(y_dpi), "one-sided", "normal") == 0) {
    std::fprintf(stderr, "raster_pages: %s\n", cupsRasterErrorString());
    return 1;
  }
  header.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = 1;
  const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(file);
    return 1;
  }
  const bool apple = std::strcmp(format, "urf") == 0;
  cups_raster_t* raster = cupsRasterOpen(fd, apple ? CUPS_RASTER_WRITE_APPLE : CUPS_RASTER_WRITE_PWG);
  bool ok = raster != nullptr && cupsRasterWriteHeader2(raster, &header) != 0;
  const bool grey = header.cupsBitsPerPixel == 8;
  std::vector<unsigned char> row(header.cupsBytesPerLine);
  for (unsigned y = 0; ok && y < header.cupsHeight; ++y) {
    std::fill(row.begin(), row.end(), grey ? 255 : 0);
    for (unsigned x = 0; x < header.cupsWidth; ++x) {
      if (!pattern(x, y, header.cupsWidth, header.cupsHeight)) continue;
      if (grey) {
        row[x] = 0;
      } else {
        row[x / 8] = static_cast<unsigned char>(row[x / 8] | (0x80u >> (x % 8)));
      }
    }
    ok = cupsRasterWritePixels(raster, row.data(), header.cupsBytesPerLine) == header.cupsBytesPerLine;
  }
  if (raster != nullptr) cupsRasterClose(raster);
  if (close(fd) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "raster_pages: cannot write %s\n", file);
  return ok ? 0 : 1;
}

struct Page {
  unsigned width = 0;
  unsigned height = 0;
  unsigned x_dpi = 0;
  unsigned y_dpi = 0;
  std::vector<bool> black;
};

bool read_raster(const char* file, Page& page) {
  const int fd = open(file, O_RDONLY);
  if (fd < 0) {
    std::perror(file);
    return false;
  }
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
  cups_page_header2_t header;
  bool ok = raster != nullptr && cupsRasterReadHeader2(raster, &header) != 0 &&
            (header.cupsBitsPerPixel == 1 || header.cupsBitsPerPixel == 8);
  if (ok) {
    page.width = header.cupsWidth;
    page.height = header.cupsHeight;
    page.x_dpi = header.HWResolution[0];
    page.y_dpi = header.HWResolution[1];
    page.black.assign(static_cast<std::size_t>(page.width) * page.height, false);
  }
  std::vector<unsigned char> row(ok ? header.cupsBytesPerLine : 0);
  for (unsigned y = 0; ok && y < page.height; ++y) {
    ok = cupsRasterReadPixels(raster, row.data(), header.cupsBytesPerLine) == header.cupsBytesPerLine;
    for (unsigned x = 0; ok && x < page.width; ++x) {
      const bool black = header.cupsBitsPerPixel == 1 ? (row[x / 8] & (0x80u >> (x % 8))) != 0 : row[x] < 128;
      page.black[static_cast<std::size_t>(y) * page.width + x] = black;
    }
  }
  if (raster != nullptr) cupsRasterClose(raster);
  close(fd);
  if (!ok) std::fprintf(stderr, "raster_pages: cannot read the raster page %s\n", file);
  return ok;
}

bool read_png(const char* file, std::vector<std::uint8_t>& grey, unsigned& width, unsigned& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file) == 0) {
    std::fprintf(stderr, "raster_pages: cannot read %s: %s\n", file, image.message);
    return false;
  }
  image.format = PNG_FORMAT_GRAY;
  grey.resize(PNG_IMAGE_SIZE(image));
  width = image.width;
  height = image.height;
  if (png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "raster_pages: cannot decode %s: %s\n", file, image.message);
    return false;
  }
  return true;
}

int compare(const char* raster_file, const char* png_file, unsigned dpi, unsigned reach) {
  Page page;
  std::vector<std::uint8_t> grey;
  unsigned width = 0, height = 0;
  if (!read_raster(raster_file, page) || !read_png(png_file, grey, width, height)) return 1;
  // Every pixel of the picture, and every dot of the raster the picture does
  // not hold, which must then be one the printer does not print.
  const unsigned last_x = std::max(width, page.width * dpi / page.x_dpi);
  const unsigned last_y = std::max(height, page.height * dpi / page.y_dpi);
  std::size_t differ = 0, black = 0;
  for (unsigned y = 0; y < last_y; ++y) {
    for (unsigned x = 0; x < last_x; ++x) {
      const unsigned rx = x * page.x_dpi / dpi, ry = y * page.y_dpi / dpi;
      const bool printed = rx < page.width && ry < page.height && x * 360 / dpi < reach;
      const bool want = printed && page.black[static_cast<std::size_t>(ry) * page.width + rx];
      if (want && (x >= width || y >= height)) {
        if (differ++ < 10) std::fprintf(stderr, "dot %u, %u is printed off the picture\n", x, y);
        continue;
      }
      if (x >= width || y >= height) continue;
      const bool got = grey[static_cast<std::size_t>(y) * width + x] < 128;
      black += got ? 1 : 0;
      if (got == want) continue;
      if (differ++ < 10) std::fprintf(stderr, "pixel %u, %u is %s\n", x, y, got ? "black" : "white");
    }
  }
  std::printf("%ux%u pixels at %u dpi from %ux%u dots at %ux%u dpi: %zu black, %zu differ\n", width, height, dpi,
              page.width, page.height, page.x_dpi, page.y_dpi, black, differ);
  return differ == 0 ? 0 : 1;
}

unsigned number(const char* text) { return static_cast<unsigned>(std::strtoul(text, nullptr, 10)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::strcmp(argv[1], "write") == 0)
    return write_page(argv[2], argv[3], argv[4], argv[5], number(argv[6]), number(argv[7]));
  if (argc == 6 && std::strcmp(argv[1], "compare") == 0)
    return compare(argv[2], argv[3], number(argv[4]), number(argv[5]));
  std::fprintf(stderr,
               "usage: raster_pages write FILE pwg|urf black_1|sgray_8 MEDIA XDPI YDPI\n"
               "       raster_pages compare FILE PNG DPI REACH\n");
  return 2;
}
