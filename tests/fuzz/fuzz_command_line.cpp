// SPDX-License-Identifier: Apache-2.0
// Fuzz target: the command line and the set-up sequence written from it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = kanaprint::fuzz::check_command_line({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "property broken: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
