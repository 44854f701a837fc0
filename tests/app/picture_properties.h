// SPDX-License-Identifier: Apache-2.0
// What must hold for any picture kanaprint-app prints, on any page: the
// checks of fuzz_picture, also replayed by app_picture_test on the inputs
// kept from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kanaprint::app::tests {

// A picture placed on a page and printed as raster rows. The first byte
// chooses print-scaling (its value mod 5, in the order of app::Scaling) and
// orientation-requested (the value / 5 mod 5, as app::Turn); the second
// the resolution (bits 0-1: 180, 360, 360 x 180 or 180 x 90 dpi), no
// margins (bit 2), a picture file of the input (bit 3), the picture's
// pixels an inch (bits 4-5: none, 72, 200, 600) and a JPEG file rather
// than PNG (bit 6); then the picture's width and height (1 to 64 pixels),
// the page's width (two bytes, 1 to 600 dots) and height (two bytes, 1 to
// 200 rows), the four margins (a byte each, up to 63 dots), how far short
// of the page the head reaches (up to 31 dots; bit 7: the page length half
// the page); the rest is the picture's pixels, or with bit 3 the PNG or
// JPEG file itself.
//
// A picture of pixels has its top left quarter black and the rest light,
// and goes through a file of its own, which reads back at its size and
// resolution, as the same pixels when a PNG. Checks: placed on the page,
// nothing is drawn outside where the picture is placed, which is within
// the margins when fitted, the whole page when filling it, and its own
// size at its resolution (200 pixels an inch when it tells none) when at
// its own size; a PNG's black quarter is at the corner the orientation
// turns it to; and the rows, dithered and banded, read back as exactly the
// dots of the grey below the matrix, within the head's reach and the page
// length. Returns what went wrong, or "".
std::string check_picture_page(std::span<const std::uint8_t> data);

}  // namespace kanaprint::app::tests
