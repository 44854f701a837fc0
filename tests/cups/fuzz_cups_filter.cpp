// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for texttokanaprint: any options, copies and print file,
// with the checks of check_cups_filter.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tests/cups/filter_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = kanaprint::tests::check_cups_filter({data, size}, KANAPRINT_PPD);
  if (!failure.empty()) {
    std::fprintf(stderr, "property failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
