// SPDX-License-Identifier: Apache-2.0
// The body's destinations. Held bodies grow in a chain of blocks, so growing
// never copies and never asks for twice the memory the body needs.
#include "body/body_writer.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "base/pages.h"

namespace kanaprint {
namespace {

// A held body starts in a block of kFirstBlock bytes; each further block
// doubles, up to kLargestBlock, and is laid out in huge pages where the
// system gives them, so that a large body costs a few hundred page faults
// rather than one for every 4 KiB. The pages of the next one or two
// windows of kWindow bytes beyond the body's end are laid out on a thread
// of their own while it grows, which bounds the memory this takes beyond
// the body.
constexpr std::size_t kFirstBlock = std::size_t{1} << 20;
constexpr std::size_t kLargestBlock = std::size_t{64} << 20;
constexpr std::size_t kWindow = 2 * kHugePage;
static_assert(kFirstBlock >= BodyWriter::kMaxReserve, "a new block holds any reservation");

// The size of the block after one of `size` bytes, headers included.
constexpr std::size_t grown(std::size_t size) {
  return size < kLargestBlock ? 2 * size : kLargestBlock;
}
static_assert(grown(kFirstBlock) % kHugePage == 0, "windows after the first block begin on a page");

// Memory for a block of `size` bytes in all, its header included, or
// nullptr: on huge pages for a size of whole ones. Nothing of it is
// touched, so its pages are not laid out yet.
void* allocate_block(std::size_t size) {
  return size % kHugePage == 0 ? allocate_huge_pages(size) : std::malloc(size);
}

}  // namespace

void* alloc_or_report(std::size_t size, std::FILE* err) {
  void* p = std::malloc(size);
  if (p == nullptr) std::fputs("memory allocation error", err);
  return p;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

bool ByteBuffer::append(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > capacity_ - size_) {
    std::size_t capacity = capacity_ == 0 ? 4096 : capacity_;
    while (capacity - size_ < bytes.size()) capacity *= 2;
    // realloc moves a large buffer by remapping its pages, without a copy
    // and without holding both.
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, capacity));
    if (grown == nullptr) {
      std::fputs("memory allocation error", err_);
      return false;
    }
    data_ = grown;
    capacity_ = capacity;
  }
  if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

// Lays out the pages of a held body ahead of their use, on a thread of its
// own: the kernel's zeroing of fresh pages, most of what holding a body costs,
// then runs beside the conversion rather than in it. Laying out is advice
// only: a system without MADV_POPULATE_WRITE, or short of memory, leaves
// the pages to be laid out as they are first written.
class BodyWriter::Prefaulter {
 public:
  Prefaulter() : thread_([this] { run(); }) {}
  ~Prefaulter() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Prefaulter(const Prefaulter&) = delete;
  Prefaulter& operator=(const Prefaulter&) = delete;

  // Lays out the `size` bytes at `start` (on a page), which stay allocated
  // until wait() returns.
  void lay_out(void* start, std::size_t size) {
    {
      const std::lock_guard lock(mutex_);
      start_ = start;
      size_ = size;
    }
    changed_.notify_all();
  }
  // Whether nothing is being laid out.
  bool idle() {
    const std::lock_guard lock(mutex_);
    return start_ == nullptr && !busy_;
  }
  // Returns once nothing is being laid out.
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return start_ == nullptr && !busy_; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || start_ != nullptr; });
      if (stop_) return;
      void* start = std::exchange(start_, nullptr);
      const std::size_t size = size_;
      busy_ = true;
      lock.unlock();
      madvise(start, size, MADV_POPULATE_WRITE);
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  void* start_ = nullptr;  // the range to lay out next
  std::size_t size_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

struct BodyWriter::Block {
  Block* next;
  std::uint8_t* end;  // of the bytes written, for all but the last block
  std::size_t capacity;
  std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(this + 1); }
  std::uint8_t* limit() { return data() + capacity; }
  std::size_t size() const { return sizeof(Block) + capacity; }  // in all
};

// A block of `size` bytes in all, or nullptr (reported).
BodyWriter::Block* BodyWriter::new_block(std::size_t size) {
  void* p = allocate_block(size);
  if (p == nullptr) {
    std::fputs("memory allocation error", err_);
    return nullptr;
  }
  return new (p) Block{nullptr, nullptr, size - sizeof(Block)};
}

BodyWriter::BodyWriter(Mode mode, PrinterOut* out, std::FILE* err)
    : mode_(mode), out_(out), err_(err) {}

BodyWriter::~BodyWriter() {
  prefaulter_.reset();
  std::free(spare_);
  for (Block* b = first_; b != nullptr;) {
    Block* next = b->next;
    std::free(b);
    b = next;
  }
}

bool BodyWriter::start() {
  if (mode_ == Mode::Stream) {
    take_output_room();
    return next_ != nullptr;
  }
  first_ = new_block(mode_ == Mode::Hold ? kFirstBlock : sizeof(Block) + kMaxReserve);
  if (first_ == nullptr) return false;
  last_ = mark_block_ = first_;
  next_ = mark_ = first_->data();
  limit_ = first_->limit();
  laid_out_ = first_->size();  // written before any window is laid out
  return true;
}

void BodyWriter::take_output_room() {
  const std::span<std::uint8_t> room = out_->room();
  first_room_ = next_ = mark_ = room.data();
  limit_ = room.data() + room.size();
}

// The current room is too small for a reservation of n bytes: a fresh
// block, the scratch room emptied, or the output's room after what is
// written went on, holds any. A held body also comes here at the start of
// each window, to lay out the pages further on.
std::uint8_t* BodyWriter::make_room(std::size_t n) {
  switch (mode_) {
    case Mode::Stream: flush(); return next_;
    case Mode::Discard: return next_ = mark_ = first_->data();
    case Mode::Hold: break;
  }
  if (static_cast<std::size_t>(last_->limit() - next_) < n) {
    const std::size_t size = last_->size();
    Block* block = nullptr;
    if (spare_ != nullptr) {
      void* p = std::exchange(spare_, nullptr);
      block = new (p) Block{nullptr, nullptr, spare_size_ - sizeof(Block)};
      laid_out_ -= size;
    } else {
      block = new_block(grown(size));
      if (block == nullptr) return nullptr;
      laid_out_ = std::min(kWindow, block->size());  // its first window is written at once
    }
    last_->end = next_;
    last_->next = block;
    last_ = block;
    next_ = block->data();
  }
  lay_out_ahead();
  return next_;
}

// Sets the room's end at the next window and asks for the pages of one
// window more beyond those laid out, as long as they lie within two windows
// of the body's end: in the last block, or in the spare block allocated to
// follow it. A thread still at work means the body grows faster than its
// pages are laid out; it then lays out its own as it writes them. Without
// the thread, or the memory for the spare, nothing is laid out ahead, and
// nothing is reported: the block is asked for again when it is needed.
void BodyWriter::lay_out_ahead() {
  auto* const base = reinterpret_cast<std::uint8_t*>(last_);
  const std::size_t size = last_->size();
  const auto at = static_cast<std::size_t>(next_ - base);
  limit_ = size - at > kWindow ? next_ + kWindow : last_->limit();
  if (prefaulter_ == nullptr) {
    try {
      prefaulter_ = std::make_unique<Prefaulter>();
    } catch (const std::exception&) {
      return;
    }
  }
  if (!prefaulter_->idle()) return;
  if (laid_out_ < at) laid_out_ = at / kWindow * kWindow;  // from the window being written
  if (laid_out_ >= at + 2 * kWindow) return;
  if (laid_out_ < size) {
    const std::size_t n = std::min(kWindow, size - laid_out_);
    prefaulter_->lay_out(base + laid_out_, n);
    laid_out_ += n;
    return;
  }
  if (spare_ == nullptr) {
    spare_size_ = grown(size);
    spare_ = allocate_block(spare_size_);
    if (spare_ == nullptr) return;
  }
  const std::size_t in_spare = laid_out_ - size;
  if (in_spare >= spare_size_) return;
  const std::size_t n = std::min(kWindow, spare_size_ - in_spare);
  prefaulter_->lay_out(static_cast<std::uint8_t*>(spare_) + in_spare, n);
  laid_out_ += n;
}

void BodyWriter::drop_spare() {
  if (prefaulter_ != nullptr) prefaulter_->wait();
  std::free(std::exchange(spare_, nullptr));
}

bool BodyWriter::append(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t n = bytes.size() < kMaxReserve ? bytes.size() : kMaxReserve;
    std::uint8_t* dst = reserve(n);
    if (dst == nullptr) return false;
    std::memcpy(dst, bytes.data(), n);
    commit(dst + n);
    bytes = bytes.subspan(n);
  }
  return true;
}

bool BodyWriter::append_lines(std::span<const std::uint8_t> lines) {
  if (mode_ != Mode::Stream) {
    if (!append(lines)) return false;
    line_done();
    return true;
  }
  flush();
  if (lines.empty()) return true;
  out_->write_as_is(lines);
  streamed_ = true;
  take_output_room();
  return true;
}

void BodyWriter::line_done() {
  mark_block_ = last_;
  mark_ = next_;
}

void BodyWriter::back_to_line() {
  if (mode_ == Mode::Hold && mark_block_ != nullptr) {
    drop_spare();
    for (Block* b = mark_block_->next; b != nullptr;) {
      Block* next = b->next;
      std::free(b);
      b = next;
    }
    mark_block_->next = nullptr;
    last_ = mark_block_;
    limit_ = last_->limit();
    laid_out_ = last_ == first_ ? last_->size() : 0;
  }
  next_ = mark_;
}

bool BodyWriter::empty() const {
  switch (mode_) {
    case Mode::Stream: return !streamed_ && next_ == first_room_;
    case Mode::Discard: return true;
    case Mode::Hold: break;
  }
  return first_ == nullptr || (first_ == last_ && next_ == first_->data());
}

void BodyWriter::flush() {
  if (mode_ != Mode::Stream || next_ == first_room_) return;
  out_->commit(static_cast<std::size_t>(next_ - first_room_));
  streamed_ = true;
  take_output_room();
}

template <class F>
void BodyWriter::for_each_held(F f) const {
  for (Block* b = first_; b != nullptr; b = b->next) {
    const std::uint8_t* end = b == last_ ? next_ : b->end;
    f(std::span<const std::uint8_t>{b->data(), static_cast<std::size_t>(end - b->data())});
  }
}

bool BodyWriter::move_held_to(BodyWriter& to) {
  bool ok = true;
  for_each_held([&](std::span<const std::uint8_t> bytes) { ok = ok && to.append_lines(bytes); });
  drop_held();
  return ok;
}

std::size_t BodyWriter::held_size() const {
  std::size_t size = 0;
  for_each_held([&](std::span<const std::uint8_t> bytes) { size += bytes.size(); });
  return size;
}

// The room is taken window by window, as the converter's reservations
// take it, so that the pages beyond are laid out ahead as usual; runs
// that follow each other in one block are one place.
bool BodyWriter::set_aside(std::size_t n, std::vector<std::span<std::uint8_t>>& places) {
  places.clear();
  try {
    while (n > 0) {
      if (next_ == limit_ && make_room(1) == nullptr) {
        places.clear();
        return false;
      }
      const std::size_t m = std::min(n, static_cast<std::size_t>(limit_ - next_));
      if (!places.empty() && places.back().data() + places.back().size() == next_)
        places.back() = {places.back().data(), places.back().size() + m};
      else
        places.emplace_back(next_, m);
      next_ += m;
      n -= m;
    }
  } catch (const std::bad_alloc&) {
    std::fputs("memory allocation error", err_);
    places.clear();
    return false;
  }
  line_done();
  return true;
}

void BodyWriter::move_held_into(std::span<const std::span<std::uint8_t>> places) {
  auto place = places.begin();
  std::size_t at = 0;  // in *place
  for_each_held([&](std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const std::size_t n = std::min(bytes.size(), place->size() - at);
      std::memcpy(place->data() + at, bytes.data(), n);
      bytes = bytes.subspan(n);
      at += n;
      if (at == place->size()) {
        ++place;
        at = 0;
      }
    }
  });
  drop_held();
}

void BodyWriter::drop_held() {
  mark_block_ = first_;
  mark_ = first_->data();
  back_to_line();
}

void BodyWriter::write_held(PrinterOut& out) const {
  for_each_held([&out](std::span<const std::uint8_t> bytes) { out.write(bytes); });
}

}  // namespace kanaprint
