// SPDX-License-Identifier: Apache-2.0
// What must hold for the page pictures of any byte stream: the checks of
// fuzz_view_pages, also replayed by view_test on the inputs kept from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kanaprint::view::tests {

// The first byte chooses the paper (bits 0-1: 2 x 1.5, 3 x 2, 1 x 1 or 4 x
// 1 inches), the frame (bit 2), the pictures drawn at most (bits 3-4: 1 to
// 4) and 360 dpi (bit 5; else the resolution the stream's bit images
// need); the rest is the stream. draw_pages gives as many pictures as it
// counts pages, up to the most asked for, and counts the pages the layout
// ends; each picture is a PNG of the paper's size in pixels; each page's
// text holds the characters the layout placed on it, in order. Returns
// what went wrong, or an empty string.
std::string check_pictures(std::span<const std::uint8_t> data);

}  // namespace kanaprint::view::tests
