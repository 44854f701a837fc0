// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for kanaprint-view's pictures: any stream drawn into
// PNG pages in memory, with the checks of check_pictures.
#include <cstdint>
#include <span>

#include "tests/support/fuzz_verdict.h"
#include "tests/view/picture_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::view::tests::check_pictures({data, size}));
}
