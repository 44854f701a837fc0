// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for the text path: any text in any encoding, named or
// told, on any paper and pitch, with the checks of check_text_job.
#include <cstdint>
#include <span>

#include "tests/support/fuzz_verdict.h"
#include "tests/text/text_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::text::tests::check_text_job({data, size}));
}
