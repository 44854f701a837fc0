// SPDX-License-Identifier: Apache-2.0
// libFuzzer target of the printer application's picture path: any picture,
// or PNG file, placed on any page and printed as raster rows, with the
// checks of check_picture_page.
#include <cstdint>
#include <span>

#include "tests/app/picture_properties.h"
#include "tests/support/fuzz_verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::app::tests::check_picture_page({data, size}));
}
