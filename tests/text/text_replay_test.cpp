// SPDX-License-Identifier: Apache-2.0
// The seeds of fuzz_text and the inputs that once failed it keep its checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/text/text_properties.h"

namespace kanaprint::text {
namespace {

TEST(TextJob, KeptFuzzInputsKeepTheChecks) {
  const auto inputs = kanaprint::tests::kept_inputs(KANAPRINT_TEXT_TESTS_DIR, {"corpus/text", "regressions/text"});
  ASSERT_FALSE(inputs.empty());
  for (const std::string& path : inputs) {
    const std::string bytes = kanaprint::tests::read_file(path);
    EXPECT_EQ(tests::check_text_job(kanaprint::tests::bytes_of(bytes)), "") << path;
  }
}

}  // namespace
}  // namespace kanaprint::text
