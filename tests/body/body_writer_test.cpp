// SPDX-License-Identifier: Apache-2.0
// The held body over many blocks: written back whole and in order, and cut
// back to its last complete line however many blocks lie beyond it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "body/body_writer.h"
#include "tests/support/in_memory.h"

namespace kanaprint {
namespace {

// `size` bytes that differ from one piece to the next, ending in a line feed.
std::vector<std::uint8_t> piece_of(std::size_t size, std::size_t n) {
  std::vector<std::uint8_t> piece(size);
  for (std::size_t i = 0; i < size; ++i) piece[i] = static_cast<std::uint8_t>('A' + (n + i) % 26);
  piece.back() = '\n';
  return piece;
}

std::string held(const BodyWriter& writer) {
  std::string bytes;
  PrinterOut out(tests::append_to(bytes));
  writer.write_held(out);
  EXPECT_EQ(out.close(), 0);
  return bytes;
}

// Pieces of odd sizes fill blocks of every size, the largest among them;
// the line completed before 40 MiB of further bytes (over several blocks)
// is where the body is cut back to, and it goes on growing from there.
TEST(HeldBody, ManyBlocksWrittenBackAndCutBackToALine) {
  BodyWriter writer(BodyWriter::Mode::Hold, nullptr, stderr);
  ASSERT_TRUE(writer.start());
  std::string want;
  std::size_t n = 0;
  auto append = [&](std::size_t bytes, std::string* into) {
    for (std::size_t done = 0; done < bytes; ++n) {
      const auto piece = piece_of(1000 + n * 37 % BodyWriter::kMaxReserve, n);
      ASSERT_TRUE(writer.append(piece));
      if (into != nullptr) into->append(piece.begin(), piece.end());
      done += piece.size();
    }
  };
  append(20u << 20, &want);
  writer.line_done();
  EXPECT_EQ(held(writer), want);
  append(40u << 20, nullptr);
  writer.back_to_line();
  EXPECT_EQ(held(writer).size(), want.size());
  append(20u << 20, &want);
  const std::string body = held(writer);
  ASSERT_EQ(body.size(), want.size());
  EXPECT_TRUE(body == want);
}

}  // namespace
}  // namespace kanaprint
