// SPDX-License-Identifier: Apache-2.0
// The replay of a fuzz target's kept inputs (its seeds and the inputs that
// once failed it) in the suite. For GoogleTest tests only: the support
// library itself stays without it, for the fuzz targets.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/support/job_bytes.h"
#include "tests/support/process.h"

namespace kanaprint::tests {

// Every file of `folders` under `dir` passes `check`, which takes its bytes
// and says what is broken ("" when nothing is); there must be some.
template <class Check>
void expect_kept_inputs_pass(const std::string& dir, std::initializer_list<const char*> folders, Check check) {
  const auto inputs = kept_inputs(dir, folders);
  ASSERT_FALSE(inputs.empty());
  for (const std::string& path : inputs) {
    const std::string bytes = read_file(path);
    EXPECT_EQ(check(bytes_of(bytes)), "") << path;
  }
}

}  // namespace kanaprint::tests
