// SPDX-License-Identifier: Apache-2.0
// libFuzzer target of the printer application's raster documents: any PWG
// or Apple raster file previewed on any media, resolution and carriage,
// with the checks of check_raster_document.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tests/app/raster_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = kanaprint::app::tests::check_raster_document({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "property failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
