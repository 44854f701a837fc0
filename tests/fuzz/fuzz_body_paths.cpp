// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the body converter's paths on short inputs: fed whole and in
// pieces, streamed and held, line by line and from a stream, the bytes must
// all be alike.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = kanaprint::fuzz::check_body_paths({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "property broken: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
