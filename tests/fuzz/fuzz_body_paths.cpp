// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the body converter's paths on short inputs: fed whole and in
// pieces, streamed and held, line by line and from a stream, the bytes must
// all be alike.
#include "tests/fuzz/properties.h"
#include "tests/support/fuzz_verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::fuzz::check_body_paths({data, size}));
}
