// SPDX-License-Identifier: Apache-2.0
// libFuzzer target of the printer application's raster documents: any PWG
// or Apple raster file previewed on any media, resolution and carriage,
// with the checks of check_raster_document.
#include <cstdint>
#include <span>

#include "tests/app/raster_properties.h"
#include "tests/support/fuzz_verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::app::tests::check_raster_document({data, size}));
}
