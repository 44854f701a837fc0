// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for kanaprint-view's pictures: any stream drawn into
// PNG pages in memory, with the checks of check_pictures.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tests/view/picture_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = kanaprint::view::tests::check_pictures({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "property failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
