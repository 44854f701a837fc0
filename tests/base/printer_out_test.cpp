// SPDX-License-Identifier: Apache-2.0
// The printer output on a pipe: its buffer is enlarged where the system
// allows it, and the blocks handed on are as large as promised.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "base/printer_out.h"

namespace kanaprint {
namespace {

struct Pipe {
  std::array<int, 2> fd{-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd.data()), 0); }
  ~Pipe() {
    for (const int f : fd)
      if (f >= 0) close(f);
  }
};

TEST(PrinterOut, EnlargesAPipeWhereTheSystemAllows) {
  constexpr int kWanted = 1 << 20;
  {
    Pipe probe;
    if (fcntl(probe.fd[1], F_SETPIPE_SZ, kWanted) < 0) GTEST_SKIP() << "no pipe of 1 MiB here";
  }
  Pipe p;
  ASSERT_LT(fcntl(p.fd[1], F_GETPIPE_SZ), kWanted);
  PrinterOut out(p.fd[1]);
  EXPECT_GE(fcntl(p.fd[1], F_GETPIPE_SZ), kWanted);
  EXPECT_EQ(out.close(), 0);
}

// Small writes are gathered into blocks of at least kBlockSize.
TEST(PrinterOut, HandsOnLargeBlocks) {
  std::vector<std::size_t> sizes;
  PrinterOut out(ByteSink{[](void* context, std::span<const std::uint8_t> bytes) {
                            static_cast<std::vector<std::size_t>*>(context)->push_back(bytes.size());
                            return 0;
                          },
                          &sizes});
  const std::vector<std::uint8_t> piece(1000, 0x41);
  for (int i = 0; i < 1000; ++i) out.write(piece);
  EXPECT_EQ(out.close(), 0);
  ASSERT_GE(sizes.size(), 2u);
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_GE(sizes[i], PrinterOut::kBlockSize);
}

}  // namespace
}  // namespace kanaprint
