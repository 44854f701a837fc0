// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for the user-defined kanji of the text path: any text,
// pitch, paper and copies, with the checks of check_user_kanji_job.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tests/text/user_kanji_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = kanaprint::text::tests::check_user_kanji_job({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "property failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
