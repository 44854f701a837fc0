// SPDX-License-Identifier: Apache-2.0
// What a fuzz target makes of the check of one input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kanaprint::tests {

// A broken property is printed and stops the run, so that libFuzzer keeps
// the input that broke it; an input that keeps every property gives 0.
inline int fuzz_verdict(const std::string& failure) {
  if (!failure.empty()) {
    std::fprintf(stderr, "property broken: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace kanaprint::tests
