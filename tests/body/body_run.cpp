// SPDX-License-Identifier: Apache-2.0
#include "tests/body/body_run.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "body/convert_body.h"
#include "tests/support/in_memory.h"

namespace kanaprint::tests {

std::string run_converter(int kanji_code, int filter_mode, std::span<const std::uint8_t> in,
                          BodyWriter::Mode mode, const std::function<std::size_t()>& piece) {
  std::string body;
  {
    PrinterOut out(append_to(body));
    BodyWriter writer(mode, &out, stderr);
    EXPECT_TRUE(writer.start());
    BodyConverter converter(kanji_code, filter_mode, stderr);
    while (!in.empty()) {
      const std::size_t want = piece();
      const std::size_t n = want == 0 || want > in.size() ? in.size() : want;
      EXPECT_TRUE(converter.feed(in.first(n), writer));
      in = in.subspan(n);
    }
    EXPECT_TRUE(converter.finish(writer));
    if (mode == BodyWriter::Mode::Hold) writer.write_held(out);
    writer.flush();
    EXPECT_EQ(out.close(), 0);
  }
  return body;
}

}  // namespace kanaprint::tests
