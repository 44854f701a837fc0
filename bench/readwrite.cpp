// SPDX-License-Identifier: Apache-2.0
// The bare copy the filter is measured against: standard input to standard
// output with nothing done to the bytes, read in the filter's reads and
// written in the printer output's blocks.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/printer_out.h"
#include "base/ring_reader.h"

namespace {

bool write_all(const std::uint8_t* p, std::size_t n) {
  while (n != 0) {
    const ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

// The buffer begins on a page, as the filter's reads do: on some processors
// the kernel copies several times slower into a buffer that begins a few
// bytes past one (as a large allocation of malloc does).
int main() {
  constexpr std::size_t kRead = kanaprint::kReadBlockSize;
  constexpr std::size_t kWrite = kanaprint::PrinterOut::kBlockSize;
  constexpr std::size_t kPage = 4096;
  std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(
      static_cast<std::uint8_t*>(std::aligned_alloc(kPage, kWrite + kRead)), &std::free);
  if (!buffer) return 1;
  std::size_t used = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer.get() + used, kRead);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 1;
    used += static_cast<std::size_t>(got);
    if (got == 0 || used >= kWrite) {
      if (!write_all(buffer.get(), used)) return 1;
      used = 0;
    }
    if (got == 0) return 0;
  }
}
