// SPDX-License-Identifier: Apache-2.0
// The kernel's copy of a file into kanaprint's ring of buffers, on a thread
// of its own, while other threads read the buffers it fills as the
// converters do, each its share of every buffer, or read a buffer of their
// own instead (`own`), or while nothing reads them (no readers). Prints the
// whole time and the time the reading thread spent in read(2), in ms. The
// last buffer, which the file does not fill, is not read by the others.
//   kanaprint_ring_copy FILE READERS [own]
// Run it pinned to the processors the filter is measured on; on a machine
// whose processors are far apart the copy into buffers that others read
// takes far longer than the copy alone.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "base/ring_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr kanaprint::ReadRing kRing = kanaprint::kReadRing;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits, giving way to other threads, until `done()` holds.
template <class Done>
void wait_for(Done done) {
  while (!done()) std::this_thread::yield();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: kanaprint_ring_copy FILE READERS [own]\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto readers = static_cast<std::size_t>(std::atoi(argv[2]));
  const bool own = argc > 3 && std::strcmp(argv[3], "own") == 0;
  const std::size_t size = kRing.buffer_size;
  std::unique_ptr<std::uint8_t, decltype(&std::free)> ring(
      static_cast<std::uint8_t*>(std::aligned_alloc(4096, kRing.buffers * size)), &std::free);
  if (!ring) return 1;
  std::memset(ring.get(), 0, kRing.buffers * size);

  std::atomic<std::size_t> read{0};   // buffers read
  std::atomic<bool> ended{false};     // the last of them is read
  std::atomic<std::size_t> fed{0};    // buffers read by every reader and handed back
  std::vector<std::atomic<std::size_t>> taken(readers);  // buffers each reader took
  std::atomic<unsigned> sink{0};
  double in_read = 0;
  const auto start = Clock::now();

  std::thread copier([&] {
    for (std::size_t n = 0;; ++n) {
      wait_for([&] { return n - fed.load(std::memory_order_acquire) < kRing.buffers; });
      std::uint8_t* into = ring.get() + n % kRing.buffers * size;
      const auto before = Clock::now();
      std::size_t got = 0;
      for (ssize_t r; got < size && (r = ::read(fd, into + got, size - got)) > 0;) got += static_cast<std::size_t>(r);
      in_read += ms_since(before);
      if (got != size) ended.store(true, std::memory_order_release);
      read.store(n + 1, std::memory_order_release);
      if (got != size) return;
    }
  });
  std::vector<std::thread> others;
  for (std::size_t r = 0; r < readers; ++r) {
    others.emplace_back([&, r] {
      std::vector<std::uint8_t> mine(size / readers);
      for (std::size_t n = 0;; ++n) {
        wait_for([&] { return read.load(std::memory_order_acquire) > n; });
        if (ended.load(std::memory_order_acquire) && read.load(std::memory_order_acquire) == n + 1) return;
        const std::uint8_t* from = own ? mine.data() : ring.get() + n % kRing.buffers * size + r * (size / readers);
        unsigned sum = 0;
        for (std::size_t i = 0; i < size / readers; ++i) sum += from[i];
        sink.fetch_add(sum, std::memory_order_relaxed);
        taken[r].store(n + 1, std::memory_order_release);
      }
    });
  }
  for (std::size_t n = 0;; ++n) {  // hands each buffer back once every reader took it
    wait_for([&] { return read.load(std::memory_order_acquire) > n; });
    if (ended.load(std::memory_order_acquire) && read.load(std::memory_order_acquire) == n + 1) break;
    for (auto& t : taken) wait_for([&] { return t.load(std::memory_order_acquire) > n; });
    fed.store(n + 1, std::memory_order_release);
  }
  copier.join();
  for (auto& t : others) t.join();
  std::printf("%zu reader(s)%s: %.1f ms in all, %.1f ms in read(2)\n", readers, own ? " of their own" : "",
              ms_since(start), in_read);
  close(fd);
  return 0;
}
