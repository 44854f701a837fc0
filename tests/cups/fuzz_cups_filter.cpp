// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for texttokanaprint: any options, copies and print file,
// with the checks of check_cups_filter.
#include <cstdint>
#include <span>

#include "tests/cups/filter_properties.h"
#include "tests/support/fuzz_verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::tests::check_cups_filter({data, size}, KANAPRINT_PPD));
}
