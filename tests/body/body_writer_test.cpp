// SPDX-License-Identifier: Apache-2.0
// The held body over many blocks: written back whole and in order, and cut
// back to its last complete line however many blocks lie beyond it; room
// set aside in it and filled later by another held body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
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

// Room set aside in one held body is filled by another's lines after the
// first has gone on: lines within a block, across the end of the first
// block and of windows, and from several blocks of the other. The room is
// kept by a cut back, and the other body is empty after each copy.
TEST(HeldBody, RoomSetAsideFilledWithAnotherBodysLines) {
  BodyWriter job(BodyWriter::Mode::Hold, nullptr, stderr);
  BodyWriter other(BodyWriter::Mode::Hold, nullptr, stderr);
  ASSERT_TRUE(job.start());
  ASSERT_TRUE(other.start());
  std::string want;
  std::size_t n = 0;
  auto append = [&](BodyWriter& writer, std::size_t bytes, std::string* into) {
    for (std::size_t done = 0; done < bytes; ++n) {
      const auto piece = piece_of(std::min(bytes - done, 1000 + n * 37 % BodyWriter::kMaxReserve), n);
      ASSERT_TRUE(writer.append(piece));
      if (into != nullptr) into->append(piece.begin(), piece.end());
      done += piece.size();
    }
  };
  std::vector<std::span<std::uint8_t>> places;
  for (const std::size_t size : {std::size_t{5000}, std::size_t{700} << 10, std::size_t{0},
                                 std::size_t{3} << 20, std::size_t{9} << 20}) {
    SCOPED_TRACE(size);
    append(job, 300u << 10, &want);
    std::string lines;
    append(other, size, &lines);
    ASSERT_TRUE(job.set_aside(other.held_size(), places));
    want += lines;
    append(job, 100u << 10, &want);
    other.move_held_into(places);
    EXPECT_EQ(other.held_size(), 0u);
    EXPECT_EQ(held(other), "");
  }
  append(job, 3u << 20, nullptr);
  job.back_to_line();
  const std::string body = held(job);
  ASSERT_EQ(body.size(), want.size() - (100u << 10));
  EXPECT_TRUE(body == want.substr(0, body.size()));
}

}  // namespace
}  // namespace kanaprint
