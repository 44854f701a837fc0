// SPDX-License-Identifier: Apache-2.0
// Picture files made in memory, for the tests and the fuzz target of the
// picture path.
#pragma once

#include <cstdint>
#include <vector>

namespace kanaprint::app::tests {

// A PNG of `pixels` (`channels` bytes each: 1 grey, 2 grey and alpha, 3
// RGB, 4 RGBA), with a pHYs chunk of `ppi` pixels an inch when it is not
// 0; empty when libpng cannot write it.
std::vector<std::uint8_t> make_png(std::uint32_t width, std::uint32_t height, int channels,
                                   const std::vector<std::uint8_t>& pixels, unsigned ppi = 0);

// A grey JPEG of `pixels`, of `ppi` dots an inch.
std::vector<std::uint8_t> make_jpeg(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                                    unsigned ppi);

}  // namespace kanaprint::app::tests
