// SPDX-License-Identifier: Apache-2.0
// Fuzz target: a whole job in memory, run twice: the same bytes, messages
// and status, and exactly the set-up sequence, the copies and the reset.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = kanaprint::fuzz::check_job({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "property broken: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
