// SPDX-License-Identifier: Apache-2.0
// A stream read to its end in blocks: a regular file on a thread of its own
// into a ring of buffers, so that the kernel's copy of the next buffers
// overlaps the work on the last one; a pipe or a terminal, whose writer
// already runs beside the reader, in turn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <type_traits>

namespace kanaprint {

// Reads in turn take kReadBlockSize bytes at a time.
inline constexpr std::size_t kReadBlockSize = 64 * 1024;

// The ring a regular file is read into: `buffers` buffers (at most
// kMaxRingBuffers) of `buffer_size` bytes, a multiple of the page.
struct ReadRing {
  std::size_t buffers;
  std::size_t buffer_size;
};
inline constexpr std::size_t kMaxRingBuffers = 8;

// kanaprint's: each buffer is long beside the hand-over of its middle lines
// to a second converter. The text path's: its blocks are copied on at once,
// and its memory stays small.
inline constexpr ReadRing kReadRing{8, 512 * 1024};
inline constexpr ReadRing kTextReadRing{4, 64 * 1024};

// Where the blocks go: false when it takes no more.
struct BlockTaker {
  bool (*take)(void* context, std::span<const std::uint8_t> block);
  void* context;
};

// A regular file read on a thread of its own into a ring of buffers while
// the taker works on the buffers read before. A read of a regular file
// always returns, so the thread can always be stopped and joined.
class RingReader {
 public:
  // Starts the thread; throws std::system_error (or std::bad_alloc) when
  // it cannot. Each buffer begins on a page, as the reads in turn do.
  RingReader(std::FILE* in, ReadRing ring);
  RingReader(const RingReader&) = delete;
  RingReader& operator=(const RingReader&) = delete;
  // Stops the thread and joins it.
  ~RingReader();

  // Hands every buffer to `taker` in order, until the end of the input, a
  // failed read or a taker that takes no more. Returns the error of a
  // failed read (the bytes before it handed on), or 0.
  int feed(BlockTaker taker);

 private:
  std::uint8_t* buffer(std::size_t n) { return memory_.get() + n % ring_.buffers * ring_.buffer_size; }
  void run();

  std::FILE* in_;
  ReadRing ring_;
  std::unique_ptr<std::uint8_t, decltype(&std::free)> memory_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t sizes_[kMaxRingBuffers] = {};
  std::size_t read_ = 0;  // buffers read
  std::atomic<std::size_t> published_{0};  // read_, which the feeder watches a while before it waits
  std::size_t fed_ = 0;   // buffers fed and handed back
  int error_ = 0;
  bool done_ = false;  // the last buffer is read
  bool stop_ = false;
  bool feeder_waits_ = false;
  bool reader_waits_ = false;
  std::thread thread_;
};

// Whether `f` reads a regular file.
bool is_regular_file(std::FILE* f);

// Enlarges the buffer of the pipe `fd` (either end) to `size` bytes; any
// other descriptor is left alone. A refusal (a size over the system's
// limit for this user) leaves the pipe as it was, which only costs more
// reads and writes, each side waiting for the other more often.
void enlarge_pipe(int fd, int size);

// What read_descriptor() read.
struct DescriptorRead {
  std::size_t got = 0;  // bytes read
  int error = 0;        // the error number of a read that failed, which ends the input
  bool end = false;     // the input ended (or failed)
  bool woken = false;   // `wake` became readable first
};

// Reads the descriptor `fd` (a pipe, a terminal, a socket) into `to` until
// it is full or the input ends or fails. A read interrupted by a signal is
// made again; a descriptor that would block (O_NONBLOCK) is waited for in
// poll(2). With `wake` (a descriptor, else -1) every read is waited for in
// poll(2) on both, so that a read of an input that never ends can be given
// up: once `wake` is readable, this returns with what it read.
DescriptorRead read_descriptor(int fd, std::span<std::uint8_t> to, int wake = -1);

// Hands the text of the descriptor `fd` to `taker` in blocks of
// kReadBlockSize bytes (read_descriptor()), to its end or until the taker
// takes no more. Returns the error number of a read that failed (the
// bytes before it handed on), or 0.
int read_descriptor_blocks(int fd, BlockTaker taker);

template <class Take>
int read_descriptor_blocks(int fd, Take&& take) {
  using T = std::remove_reference_t<Take>;
  return read_descriptor_blocks(fd, BlockTaker{[](void* context, std::span<const std::uint8_t> block) {
                                                 return static_cast<bool>((*static_cast<T*>(context))(block));
                                               },
                                               const_cast<void*>(static_cast<const void*>(&take))});
}

// Hands the text of `in` to `taker` block by block, to its end or until the
// taker takes no more: through a RingReader on `ring` for a regular file (when its
// thread can be started), else in reads of kReadBlockSize bytes in turn.
// Returns the error number of a read that failed (the bytes before it
// handed on), or 0.
int read_blocks(std::FILE* in, BlockTaker taker, ReadRing ring = kReadRing);

// The same with any callable taking a std::span<const std::uint8_t> and
// returning whether it takes more.
template <class Take>
int read_blocks(std::FILE* in, Take&& take, ReadRing ring = kReadRing) {
  using T = std::remove_reference_t<Take>;
  return read_blocks(in, BlockTaker{[](void* context, std::span<const std::uint8_t> block) {
                                      return static_cast<bool>((*static_cast<T*>(context))(block));
                                    },
                                    const_cast<void*>(static_cast<const void*>(&take))},
                     ring);
}

}  // namespace kanaprint
