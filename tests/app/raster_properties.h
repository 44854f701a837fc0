// SPDX-License-Identifier: Apache-2.0
// What must hold for any raster document kanaprint-app previews: the
// checks of fuzz_raster, also replayed by app_picture_test on the inputs
// kept from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kanaprint::app::tests {

// The first byte chooses the media (bits 0-1: A5, A4, a postcard, Letter),
// the printer's resolution (bits 2-3: 180, 360, 360 x 180, 180 x 90 dpi)
// and the carriage (bits 4-5, of those there are); the rest is the raster
// file. print_raster reads it page by page into printer bytes between two
// resets, or refuses it with a reason; the bytes are the same for the same
// file. Returns what went wrong, or an empty string.
std::string check_raster_document(std::span<const std::uint8_t> data);

}  // namespace kanaprint::app::tests
