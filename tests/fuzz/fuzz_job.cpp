// SPDX-License-Identifier: Apache-2.0
// Fuzz target: a whole job in memory, run twice: the same bytes, messages
// and status, and exactly the set-up sequence, the copies and the reset.
#include "tests/fuzz/properties.h"
#include "tests/support/fuzz_verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::fuzz::check_job({data, size}));
}
