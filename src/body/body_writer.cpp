// SPDX-License-Identifier: Apache-2.0
// The body's destinations. Held bodies grow in a chain of blocks, so growing
// never copies and never asks for twice the memory the body needs.
#include "body/body_writer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace kanaprint {
namespace {

// A held body starts in a block of kFirstBlock bytes; each further block
// doubles, up to kLargestBlock, and is laid out in huge pages where the
// system gives them, so that a large body costs a few hundred page faults
// rather than one for every 4 KiB.
constexpr std::size_t kFirstBlock = std::size_t{1} << 20;
constexpr std::size_t kLargestBlock = std::size_t{64} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
static_assert(kFirstBlock >= BodyWriter::kMaxReserve, "a new block holds any reservation");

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

struct BodyWriter::Block {
  Block* next;
  std::uint8_t* end;  // of the bytes written, for all but the last block
  std::size_t capacity;
  std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(this + 1); }
  std::uint8_t* limit() { return data() + capacity; }
};

// A block of `size` bytes in all, its header included, or nullptr (reported).
// Sizes of whole huge pages are aligned to them and advised to use them.
BodyWriter::Block* BodyWriter::new_block(std::size_t size) {
  const bool huge = size % kHugePage == 0;
  void* p = huge ? std::aligned_alloc(kHugePage, size) : std::malloc(size);
  if (p == nullptr) {
    std::fputs("memory allocation error", err_);
    return nullptr;
  }
  if (huge) madvise(p, size, MADV_HUGEPAGE);  // only advice: it may be refused
  return new (p) Block{nullptr, nullptr, size - sizeof(Block)};
}

BodyWriter::~BodyWriter() {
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
  return true;
}

void BodyWriter::take_output_room() {
  const std::span<std::uint8_t> room = out_->room();
  first_room_ = next_ = mark_ = room.data();
  limit_ = room.data() + room.size();
}

// The current room is too small for a reservation: a fresh block, the
// scratch room emptied, or the output's room after what is written went on,
// holds any.
std::uint8_t* BodyWriter::make_room() {
  switch (mode_) {
    case Mode::Stream: flush(); return next_;
    case Mode::Discard: return next_ = mark_ = first_->data();
    case Mode::Hold: break;
  }
  const std::size_t size = last_->capacity + sizeof(Block);
  Block* block = new_block(size < kLargestBlock ? 2 * size : kLargestBlock);
  if (block == nullptr) return nullptr;
  last_->end = next_;
  last_->next = block;
  last_ = block;
  next_ = block->data();
  limit_ = block->limit();
  return next_;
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

void BodyWriter::line_done() {
  mark_block_ = last_;
  mark_ = next_;
}

void BodyWriter::back_to_line() {
  if (mode_ == Mode::Hold && mark_block_ != nullptr) {
    for (Block* b = mark_block_->next; b != nullptr;) {
      Block* next = b->next;
      std::free(b);
      b = next;
    }
    mark_block_->next = nullptr;
    last_ = mark_block_;
    limit_ = last_->limit();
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

void BodyWriter::write_held(PrinterOut& out) const {
  for (Block* b = first_; b != nullptr; b = b->next) {
    std::uint8_t* end = b == last_ ? next_ : b->end;
    out.write({b->data(), static_cast<std::size_t>(end - b->data())});
  }
}

}  // namespace kanaprint
