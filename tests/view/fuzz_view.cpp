// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for kanaprint-view's stream reader: the parser, the trace
// and the layout over any bytes, with the properties of view_properties.
#include <cstdint>
#include <span>

#include "tests/support/fuzz_verdict.h"
#include "tests/view/view_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::view::tests::check_stream(std::span<const std::uint8_t>(data, size)));
}
