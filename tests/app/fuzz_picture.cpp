// SPDX-License-Identifier: Apache-2.0
// libFuzzer target of the printer application's picture path: any picture,
// or PNG file, placed on any page and printed as raster rows, with the
// checks of check_picture_page.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tests/app/picture_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = kanaprint::app::tests::check_picture_page({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "property failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
