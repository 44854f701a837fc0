// SPDX-License-Identifier: Apache-2.0
#include "tests/app/picture_files.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs the size_t and FILE of C declared before it.
#include <jpeglib.h>
#include <png.h>

namespace kanaprint::app::tests {

// Makes picture files in memory from raw pixels, row after row without padding. make_png has
// libpng write the file and then splices in a resolution chunk built by hand, while make_jpeg
// feeds libjpeg one row at a time. The two share no state, and each returns a vector of its own.
// For make_png, channels must be 1 to 4, since it indexes the format table.
std::vector<std::uint8_t> make_png(std::uint32_t width, std::uint32_t height, int channels,
                                   const std::vector<std::uint8_t>& pixels, unsigned ppi) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  static constexpr std::uint32_t kFormats[] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
  image.format = kFormats[channels - 1];
  png_alloc_size_t size = 0;
  // Without a buffer libpng only stores the size it needs in size; the second call writes the
  // file.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0) return {};
  std::vector<std::uint8_t> png(size);
  if (png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr) == 0) return {};
  png.resize(size);
  if (ppi == 0) return png;
  // pHYs after IHDR (8 bytes of signature, 25 of IHDR): pixels a metre, unit 1.
  const auto per_metre = static_cast<std::uint32_t>((ppi * 10000 + 127) / 254);
  // The length field counts only the 9 bytes of data: two densities of 4 bytes and the unit. 180
  // ppi becomes 7087 pixels a metre.
  std::vector<std::uint8_t> chunk = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
  for (int i = 0; i < 2; ++i)
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(per_metre >> shift));
  chunk.push_back(1);
  // The CRC-32 of PNG covers the chunk's type and data but not its length, so the loop starts at
  // byte 4.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 4; i < chunk.size(); ++i) {
    crc ^= chunk[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  crc ^= 0xFFFFFFFF;
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
  // PNG wants pHYs before the first IDAT.
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  return png;
}

std::vector<std::uint8_t> make_jpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                                    unsigned ppi) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // A null pointer and size 0 make libjpeg allocate the buffer itself, so it is freed with
  // std::free below.
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &data, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  // Needs the colour space set above, and resets the density, which is therefore assigned after
  // it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  info.density_unit = 1;
  info.X_density = info.Y_density = static_cast<UINT16>(ppi);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + std::size_t{info.next_scanline} * width);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The pointer and size are final only after jpeg_finish_compress.
  std::vector<std::uint8_t> jpeg(data, data + size);
  std::free(data);
  return jpeg;
}

}  // namespace kanaprint::app::tests
