// SPDX-License-Identifier: Apache-2.0
// The ring of buffers read on a thread of its own, and the reads in turn.
#include "base/ring_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "base/pages.h"
#include "base/watch.h"

namespace kanaprint {
namespace {

// The error number of the read that just came short, or 0 at the end of
// the input.
int read_error_of(std::FILE* in) { return std::ferror(in) ? (errno != 0 ? errno : EIO) : 0; }

// For a pipe or a terminal, whose writer already runs beside the reader.
int read_in_turn(std::FILE* in, BlockTaker taker) {
  // On a page: on some processors the kernel copies several times slower
  // into a buffer that begins a few bytes past one.
  alignas(4096) std::uint8_t block[kReadBlockSize];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, in);
    if (got != 0 && !taker.take(taker.context, {block, got})) return 0;
    if (got == sizeof block) continue;
    return read_error_of(in);
  }
}

}  // namespace

// A ring of whole huge pages is laid out on them for a file that fills it:
// a thousand page faults fewer for kReadRing, which the first buffers
// would wait for. A smaller file keeps small pages, which it touches only
// as far as it reaches.
RingReader::RingReader(std::FILE* in, ReadRing ring) : in_(in), ring_(ring), memory_(nullptr, &std::free) {
  if (ring.buffers == 0 || ring.buffers > kMaxRingBuffers || ring.buffer_size == 0 || ring.buffer_size % 4096 != 0)
    throw std::invalid_argument("ring reader: a ring of 1 to 8 buffers of whole pages");
  const std::size_t size = ring.buffers * ring.buffer_size;
  struct stat st {};
  const bool huge = size % kHugePage == 0 && fstat(fileno(in), &st) == 0 && st.st_size >= static_cast<off_t>(size);
  memory_.reset(static_cast<std::uint8_t*>(huge ? allocate_huge_pages(size) : std::aligned_alloc(4096, size)));
  if (!memory_) throw std::bad_alloc();
  thread_ = std::thread([this] { run(); });
}

RingReader::~RingReader() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

int RingReader::feed(BlockTaker taker) {
  for (std::size_t taken = 0;; ++taken) {
    std::size_t size = 0;
    {
      std::unique_lock lock(mutex_);
      if (read_ == taken && !done_) {  // awake a while before asleep
        lock.unlock();
        watch_awhile([&] { return published_.load(std::memory_order_acquire) != taken; });
        lock.lock();
      }
      if (read_ == taken && !done_) {
        feeder_waits_ = true;
        changed_.wait(lock, [&] { return read_ != taken || done_; });
        feeder_waits_ = false;
      }
      if (read_ == taken) return error_;
      size = sizes_[taken % ring_.buffers];
    }
    if (size != 0 && !taker.take(taker.context, {buffer(taken), size})) return 0;
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      fed_ = taken + 1;
      wake = reader_waits_ && read_ - fed_ <= ring_.buffers / 2;
    }
    if (wake) changed_.notify_all();
  }
}

// Once the ring is full the thread waits until half of it is handed back,
// so that it is woken once for several buffers.
void RingReader::run() {
  for (std::size_t n = 0;; ++n) {
    {
      std::unique_lock lock(mutex_);
      if (n - fed_ == ring_.buffers) {
        reader_waits_ = true;
        changed_.wait(lock, [&] { return stop_ || n - fed_ <= ring_.buffers / 2; });
        reader_waits_ = false;
      }
      if (stop_) return;
    }
    const std::size_t got = std::fread(buffer(n), 1, ring_.buffer_size, in_);
    const bool last = got != ring_.buffer_size;
    const int error = last ? read_error_of(in_) : 0;
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      sizes_[n % ring_.buffers] = got;
      read_ = n + 1;
      published_.store(read_, std::memory_order_release);
      error_ = error;
      done_ = last;
      wake = feeder_waits_;
    }
    if (wake) changed_.notify_all();
    if (last) return;
  }
}

bool is_regular_file(std::FILE* f) {
  struct stat st {};
  const int fd = fileno(f);
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

void enlarge_pipe(int fd, int size) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  if (fcntl(fd, F_GETPIPE_SZ) < size) fcntl(fd, F_SETPIPE_SZ, size);
}

DescriptorRead read_descriptor(int fd, std::span<std::uint8_t> to, int wake) {
  DescriptorRead r;
  bool wait = wake >= 0;
  while (r.got < to.size()) {
    if (wait) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      const int ready = poll(fds, wake >= 0 ? 2 : 1, -1);
      if (ready < 0 && errno != EINTR) {
        r.error = errno;
        r.end = true;
        return r;
      }
      if (ready <= 0) continue;
      if (fds[1].revents != 0 && wake >= 0) {
        r.woken = true;
        return r;
      }
      wait = wake >= 0;
    }
    const ssize_t n = ::read(fd, to.data() + r.got, to.size() - r.got);
    if (n > 0) {
      r.got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      r.end = true;
      return r;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait = true;
    } else if (errno != EINTR) {
      r.error = errno;
      r.end = true;
      return r;
    }
  }
  return r;
}

int read_descriptor_blocks(int fd, BlockTaker taker) {
  alignas(4096) std::uint8_t block[kReadBlockSize];  // on a page, as in read_in_turn()
  for (;;) {
    const DescriptorRead r = read_descriptor(fd, block);
    if (r.got != 0 && !taker.take(taker.context, {block, r.got})) return 0;
    if (r.end) return r.error;
  }
}

int read_blocks(std::FILE* in, BlockTaker taker, ReadRing ring) {
  if (is_regular_file(in)) {
    std::unique_ptr<RingReader> reader;
    try {
      reader = std::make_unique<RingReader>(in, ring);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    if (reader) return reader->feed(taker);  // the thread is stopped and joined as the reader goes
  }
  return read_in_turn(in, taker);
}

}  // namespace kanaprint
