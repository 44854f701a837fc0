// SPDX-License-Identifier: Apache-2.0
// The body's destinations. Held bodies grow in a chain of large blocks, so
// growing never copies and never asks for twice the memory the body needs.
#include "body/body_writer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kanaprint {
namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
static_assert(kBlockSize >= BodyWriter::kMaxReserve, "a new block holds any reservation");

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
    auto* grown = static_cast<std::uint8_t*>(alloc_or_report(capacity, err_));
    if (grown == nullptr) return false;
    if (size_ != 0) std::memcpy(grown, data_, size_);
    std::free(data_);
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
  std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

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
  const std::size_t size = mode_ == Mode::Hold ? kBlockSize : kMaxReserve;
  void* p = alloc_or_report(sizeof(Block) + size, err_);
  if (p == nullptr) return false;
  first_ = last_ = mark_block_ = new (p) Block{nullptr, nullptr};
  next_ = mark_ = first_->data();
  limit_ = next_ + size;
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
  void* p = alloc_or_report(sizeof(Block) + kBlockSize, err_);
  if (p == nullptr) return nullptr;
  Block* block = new (p) Block{nullptr, nullptr};
  last_->end = next_;
  last_->next = block;
  last_ = block;
  next_ = block->data();
  limit_ = next_ + kBlockSize;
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
    limit_ = last_->data() + kBlockSize;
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
