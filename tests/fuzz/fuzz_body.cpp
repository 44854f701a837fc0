// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the body converter, every kanji code and filter mode, on one
// path (streamed in pieces): the properties every body has.
#include "tests/fuzz/properties.h"
#include "tests/support/fuzz_verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::fuzz::check_body({data, size}));
}
