// SPDX-License-Identifier: Apache-2.0
// The seeds of fuzz_text and the inputs that once failed it keep its checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kept_inputs.h"
#include "tests/support/process.h"
#include "tests/text/text_properties.h"

namespace kanaprint::text {
namespace {

TEST(TextJob, KeptFuzzInputsKeepTheChecks) {
  kanaprint::tests::expect_kept_inputs_pass(KANAPRINT_TEXT_TESTS_DIR, {"corpus/text", "regressions/text"}, tests::check_text_job);
}

}  // namespace
}  // namespace kanaprint::text
