// SPDX-License-Identifier: Apache-2.0
// The ring reader: every byte of a regular file handed on once and in
// order, for files of every size against the ring, on small pages and on
// huge ones, from where the stream stands, and to a taker that stops.
#include "base/ring_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace kanaprint {
namespace {

using tests::TempDir;

// Bytes that tell their place, so that a byte dropped, doubled or moved
// shows: no two neighbouring runs of 251 are alike.
std::string text_of(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i % 251 + i / 251 % 3);
  return text;
}

// What a taker was handed: the bytes and the largest block.
struct Taken {
  std::string bytes{};
  std::size_t largest = 0;
  std::size_t blocks = 0;
  std::size_t stop_after = SIZE_MAX;  // blocks it takes before it takes no more
  bool operator()(std::span<const std::uint8_t> block) {
    bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
    largest = std::max(largest, block.size());
    return ++blocks < stop_after;
  }
  BlockTaker taker() {
    return {[](void* self, std::span<const std::uint8_t> block) { return (*static_cast<Taken*>(self))(block); },
            this};
  }
};

struct File {
  std::FILE* f;
  explicit File(const std::string& path) : f(std::fopen(path.c_str(), "rb")) {}
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
};

constexpr ReadRing kSmall{4, 4096};
constexpr ReadRing kOne{1, 4096};  // the reader waits for each buffer's hand-back
constexpr ReadRing kOdd{3, 8192};

// A regular file through read_blocks: the same bytes, in blocks of at most
// a buffer, for every ring and for files of 0 and 1 bytes, one buffer, one
// more byte, a full ring and several rings and some bytes (kReadRing's
// ring is laid out on huge pages for the last two, on small ones for the
// others).
TEST(RingReader, HandsOnEveryByteOnceInOrder) {
  TempDir dir;
  const std::string path = dir.path("in");
  for (const ReadRing ring : {kSmall, kOne, kOdd, kTextReadRing, kReadRing}) {
    const std::size_t full = ring.buffers * ring.buffer_size;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, ring.buffer_size, ring.buffer_size + 1, full, 5 * full + 777}) {
      SCOPED_TRACE(testing::Message() << ring.buffers << " x " << ring.buffer_size << ", " << size << " bytes");
      const std::string text = text_of(size);
      tests::write_file(path, text);
      File in(path);
      Taken taken;
      EXPECT_EQ(read_blocks(in.f, taken.taker(), ring), 0);
      ASSERT_EQ(taken.bytes.size(), text.size());
      EXPECT_TRUE(taken.bytes == text);
      EXPECT_LE(taken.largest, ring.buffer_size);
    }
  }
}

// A stream that has read ahead of the bytes taken from it (here by a
// first fread) goes on from where it stands, not from its descriptor's
// offset; a taker that stops early is handed nothing more, and the reader
// is stopped and joined all the same.
TEST(RingReader, GoesOnFromTheStreamsPlaceAndStopsWithTheTaker) {
  TempDir dir;
  const std::string path = dir.path("in");
  const std::string text = text_of(9 * 4096 + 5);
  tests::write_file(path, text);
  for (const ReadRing ring : {kSmall, kOne}) {
    File in(path);
    char first[10];
    ASSERT_EQ(std::fread(first, 1, sizeof first, in.f), sizeof first);
    Taken whole;
    EXPECT_EQ(read_blocks(in.f, whole.taker(), ring), 0);
    EXPECT_TRUE(whole.bytes == text.substr(sizeof first));

    ASSERT_EQ(fseeko(in.f, 0, SEEK_SET), 0);
    Taken some{.stop_after = 2};
    EXPECT_EQ(read_blocks(in.f, some.taker(), ring), 0);
    EXPECT_EQ(some.bytes, text.substr(0, 2 * ring.buffer_size));
  }
}

}  // namespace
}  // namespace kanaprint
