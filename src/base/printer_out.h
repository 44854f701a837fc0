// SPDX-License-Identifier: Apache-2.0
// The printer output: the one owner of the stream a job's bytes go to. It
// writes in large blocks, keeps the error number of the first failure (of a
// write, a flush or the close) and writes nothing after it, so the bytes
// that reached the printer are always a beginning of the job, never a job
// with holes. It is asked once, at the end, with the close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kanaprint {

// Where the bytes go when they do not go to a file descriptor: `write` takes
// all of `bytes` and returns 0, or returns the error number of its failure
// (it is not called again after one). A test keeps the bytes in memory; the
// printer application hands them to its device.
struct ByteSink {
  int (*write)(void* context, std::span<const std::uint8_t> bytes);
  void* context;
};

class PrinterOut {
 public:
  // Bytes are handed on in blocks of at least this size, all but the last
  // and those before bytes written as they are: through a pipe each write
  // wakes the reader, so fewer writes cost less.
  static constexpr std::size_t kBlockSize = 256 * 1024;
  // The least room that room() hands out.
  static constexpr std::size_t kMinRoom = 64 * 1024;

  // Writes to the descriptor `fd`; an `owned` one is closed by close(). A
  // descriptor that does not take more at once (O_NONBLOCK) is waited for.
  // A pipe is asked for a buffer of kPipeSize where the system allows it,
  // so that a whole block goes in with one write.
  explicit PrinterOut(int fd, bool owned = false);
  explicit PrinterOut(ByteSink sink);
  ~PrinterOut();  // closes an owned descriptor that close() did not
  PrinterOut(const PrinterOut&) = delete;
  PrinterOut& operator=(const PrinterOut&) = delete;

  void write(std::span<const std::uint8_t> bytes);
  // Hands on what is buffered, then `bytes` as they are, with no copy into
  // the buffer: for bytes made on another thread, which a copy would first
  // fetch from that processor's cache.
  void write_as_is(std::span<const std::uint8_t> bytes);

  // Room at the end of the buffer, at least kMinRoom bytes, for a writer
  // that builds its bytes in place; commit(n) then takes the first n. No
  // other write may come between the two. Empty only when the buffer could
  // not be allocated (the output has then failed with ENOMEM).
  std::span<std::uint8_t> room() {
    if (buffer_ == nullptr) return {};
    return {buffer_ + used_, kCapacity - used_};
  }
  void commit(std::size_t n);

  // Hands on what is buffered.
  void flush();
  // Flushes, closes an owned descriptor, and returns the error number of
  // the first failure; 0 when every byte was taken. Nothing is written after.
  int close();

  bool failed() const { return error_ != 0; }
  // The descriptor written to; -1 for a sink.
  int fd() const { return fd_; }

 private:
  static constexpr std::size_t kCapacity = kBlockSize + kMinRoom;
  static constexpr int kPipeSize = 1024 * 1024;

  void hand_on(std::span<const std::uint8_t> bytes);
  void fail(int error);

  int fd_ = -1;
  bool owned_ = false;
  ByteSink sink_{};
  std::uint8_t* buffer_;
  std::size_t used_ = 0;  // below kBlockSize between calls
  int error_ = 0;
};

}  // namespace kanaprint
