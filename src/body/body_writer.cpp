// SPDX-License-Identifier: Apache-2.0
// The body's destinations. Held bodies grow in a chain of large blocks, so
// growing never copies and never asks for twice the memory the body needs.
#include "body/body_writer.h"

#include <cerrno>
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

void write_bytes(std::FILE* out, std::span<const std::uint8_t> bytes, int& error) {
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() && error == 0)
    error = errno != 0 ? errno : EIO;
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

BodyWriter::BodyWriter(Mode mode, std::FILE* out, std::FILE* err)
    : mode_(mode), out_(out), err_(err) {
  if (mode_ != Mode::Hold) {
    next_ = mark_ = staging_;
    limit_ = staging_ + kStagingSize;
  }
}

BodyWriter::~BodyWriter() {
  for (Block* b = first_; b != nullptr;) {
    Block* next = b->next;
    std::free(b);
    b = next;
  }
}

bool BodyWriter::start() {
  if (mode_ != Mode::Hold) return true;
  void* p = alloc_or_report(sizeof(Block) + kBlockSize, err_);
  if (p == nullptr) return false;
  first_ = last_ = mark_block_ = new (p) Block{nullptr, nullptr};
  next_ = mark_ = first_->data();
  limit_ = next_ + kBlockSize;
  return true;
}

// The current room is too small for a reservation: a fresh block, or the
// staging buffer emptied, holds any.
std::uint8_t* BodyWriter::make_room() {
  if (mode_ != Mode::Hold) {
    flush();
    return next_;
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
  if (mode_ != Mode::Hold) return !streamed_ && next_ == staging_;
  return first_ == nullptr || (first_ == last_ && next_ == first_->data());
}

void BodyWriter::flush() {
  if (mode_ == Mode::Hold) return;
  if (mode_ == Mode::Stream && next_ != staging_) {
    write_bytes(out_, {staging_, static_cast<std::size_t>(next_ - staging_)}, write_error_);
    streamed_ = true;
  }
  next_ = mark_ = staging_;
}

void BodyWriter::write_held(std::FILE* out) {
  for (Block* b = first_; b != nullptr; b = b->next) {
    std::uint8_t* end = b == last_ ? next_ : b->end;
    write_bytes(out, {b->data(), static_cast<std::size_t>(end - b->data())}, write_error_);
  }
}

}  // namespace kanaprint
