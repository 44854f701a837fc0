// SPDX-License-Identifier: Apache-2.0
// The printer output on a pipe: its buffer is enlarged where the system
// allows it, the blocks handed on are as large as promised, and after the
// first failure nothing more is handed on.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <thread>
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

// A sink that takes `good` blocks, then fails with ENOSPC on the next and
// counts every call.
struct FailingSink {
  std::size_t good = 0;
  std::size_t calls = 0;
  std::vector<std::uint8_t> taken;
  ByteSink sink() {
    return {[](void* context, std::span<const std::uint8_t> bytes) {
              auto& self = *static_cast<FailingSink*>(context);
              if (self.calls++ == self.good) return ENOSPC;
              self.taken.insert(self.taken.end(), bytes.begin(), bytes.end());
              return 0;
            },
            this};
  }
};

// Bytes written as they are go on after the bytes buffered before them,
// themselves and not a copy of them, in one piece of their own; what is
// written after them is buffered again. After a failure they are dropped.
TEST(PrinterOut, HandsOnBytesAsTheyAre) {
  struct Piece {
    const std::uint8_t* data;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Piece> pieces;
  const ByteSink sink{[](void* context, std::span<const std::uint8_t> bytes) {
                        static_cast<std::vector<Piece>*>(context)->push_back(
                            {bytes.data(), {bytes.begin(), bytes.end()}});
                        return 0;
                      },
                      &pieces};
  const std::vector<std::uint8_t> before(1000, 0x41), lines(3000, 0x42), after(10, 0x43);
  PrinterOut out(sink);
  out.write(before);
  out.write_as_is(lines);
  out.write_as_is({});  // nothing buffered, nothing to hand on
  out.write(after);
  EXPECT_EQ(out.close(), 0);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].bytes, before);
  EXPECT_EQ(pieces[1].data, lines.data());
  EXPECT_EQ(pieces[1].bytes, lines);
  EXPECT_EQ(pieces[2].bytes, after);

  FailingSink failing;
  PrinterOut failed(failing.sink());
  failed.write(before);
  failed.write_as_is(lines);
  failed.write_as_is(lines);
  EXPECT_EQ(failed.close(), ENOSPC);
  EXPECT_EQ(failing.calls, 1u);
}

// The first failure ends the output: what reached it is a beginning of the
// bytes written, nothing is handed on after it, and close() returns it.
TEST(PrinterOut, WritesNothingAfterTheFirstFailure) {
  for (const std::size_t good : {0u, 1u, 3u}) {
    FailingSink failing;
    failing.good = good;
    std::vector<std::uint8_t> all;
    {
      PrinterOut out(failing.sink());
      for (int i = 0; i < 2000; ++i) {
        const std::vector<std::uint8_t> piece(1000, static_cast<std::uint8_t>(i));
        all.insert(all.end(), piece.begin(), piece.end());
        out.write(piece);
        if (out.failed()) {
          EXPECT_EQ(failing.calls, good + 1) << good;
        }
      }
      EXPECT_TRUE(out.failed()) << good;
      EXPECT_EQ(out.close(), ENOSPC) << good;
    }
    EXPECT_EQ(failing.calls, good + 1) << good;
    ASSERT_LE(failing.taken.size(), all.size());
    EXPECT_TRUE(std::equal(failing.taken.begin(), failing.taken.end(), all.begin())) << good;
  }
}

// A non-blocking pipe that a slow reader empties: a write that it cannot
// take yet is waited for, and every byte arrives in order.
TEST(PrinterOut, WaitsForANonBlockingPipe) {
  Pipe p;
  ASSERT_EQ(fcntl(p.fd[1], F_SETFL, O_NONBLOCK), 0);
  std::vector<std::uint8_t> got;
  std::thread reader([&got, fd = p.fd[0]] {
    std::uint8_t buffer[4096];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return;
      got.insert(got.end(), buffer, buffer + n);
      usleep(50);
    }
  });
  std::vector<std::uint8_t> all;
  {
    PrinterOut out(p.fd[1], true);
    p.fd[1] = -1;
    for (int i = 0; i < 3000; ++i) {
      const std::vector<std::uint8_t> piece(1000, static_cast<std::uint8_t>(i * 7));
      all.insert(all.end(), piece.begin(), piece.end());
      out.write(piece);
    }
    EXPECT_EQ(out.close(), 0);
  }
  reader.join();
  EXPECT_TRUE(got == all) << got.size() << " of " << all.size() << " bytes";
}

}  // namespace
}  // namespace kanaprint
