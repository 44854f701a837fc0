// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for the user-defined kanji of the text path: any text,
// pitch, paper and copies, with the checks of check_user_kanji_job.
#include <cstdint>
#include <span>

#include "tests/support/fuzz_verdict.h"
#include "tests/text/user_kanji_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kanaprint::tests::fuzz_verdict(kanaprint::text::tests::check_user_kanji_job({data, size}));
}
