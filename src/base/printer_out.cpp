// SPDX-License-Identifier: Apache-2.0
// The printer output. A write the descriptor cannot take yet (EAGAIN) is
// waited for and a write cut short by a signal (EINTR) is repeated: only a
// real failure ends the output, and it ends it for good, because bytes
// written after a lost block would reach the printer as garbage (the text
// after a hole in a kanji run prints as kanji).
#include "base/printer_out.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/ring_reader.h"

namespace kanaprint {

PrinterOut::PrinterOut(int fd, bool owned)
    : fd_(fd), owned_(owned), buffer_(static_cast<std::uint8_t*>(std::malloc(kCapacity))) {
  if (buffer_ == nullptr) fail(ENOMEM);
  enlarge_pipe(fd, kPipeSize);
}

PrinterOut::PrinterOut(ByteSink sink)
    : sink_(sink), buffer_(static_cast<std::uint8_t*>(std::malloc(kCapacity))) {
  if (buffer_ == nullptr) fail(ENOMEM);
}

PrinterOut::~PrinterOut() {
  if (owned_) ::close(fd_);
  std::free(buffer_);
}

void PrinterOut::fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

void PrinterOut::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && error_ == 0) {
    if (used_ == 0 && bytes.size() >= kBlockSize) {  // a large piece goes on as it is
      hand_on(bytes);
      return;
    }
    const std::size_t n = bytes.size() < kBlockSize - used_ ? bytes.size() : kBlockSize - used_;
    std::memcpy(buffer_ + used_, bytes.data(), n);
    used_ += n;
    bytes = bytes.subspan(n);
    if (used_ == kBlockSize) flush();
  }
}

void PrinterOut::write_as_is(std::span<const std::uint8_t> bytes) {
  flush();
  if (!bytes.empty()) hand_on(bytes);
}

void PrinterOut::commit(std::size_t n) {
  used_ += n;
  if (used_ >= kBlockSize) flush();
}

void PrinterOut::flush() {
  if (used_ != 0) hand_on({buffer_, used_});
  used_ = 0;
}

int PrinterOut::close() {
  flush();
  if (owned_) {
    owned_ = false;
    // Linux releases the descriptor even when close is interrupted.
    if (::close(fd_) != 0 && errno != EINTR) fail(errno);
  }
  return error_;
}

void PrinterOut::hand_on(std::span<const std::uint8_t> bytes) {
  if (error_ != 0) return;
  if (sink_.write != nullptr) {
    const int error = sink_.write(sink_.context, bytes);
    if (error != 0) fail(error);
    return;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Wait until the descriptor takes more; a hang-up or an error shows
      // in the next write.
      pollfd ready{fd_, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) {
        fail(errno);
        return;
      }
      continue;
    }
    fail(n < 0 ? errno : EIO);  // a write that takes nothing would never end
    return;
  }
}

}  // namespace kanaprint
