// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the command line and the set-up sequence written from it.
#include "tests/fuzz/properties.h"
#include "tests/support/fuzz_verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::fuzz::check_command_line({data, size}));
}
