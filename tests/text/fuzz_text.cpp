// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for the text path: any text in any encoding, named or
// told, on any paper and pitch, with the checks of check_text_job.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tests/text/text_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = kanaprint::text::tests::check_text_job({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "property failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
