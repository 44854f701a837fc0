// SPDX-License-Identifier: Apache-2.0
// Where the converted body goes: straight into the printer output when it
// is written once, into memory when it is repeated for several copies, or
// nowhere when there are no copies. The converter writes into room that
// reserve() hands out, so no byte is copied twice on its way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/printer_out.h"

namespace kanaprint {

// Allocates `size` bytes; on failure writes "memory allocation error" to
// `err` and returns nullptr.
void* alloc_or_report(std::size_t size, std::FILE* err);

// A growable byte buffer that reports a failed allocation once.
class ByteBuffer {
 public:
  explicit ByteBuffer(std::FILE* err) : err_(err) {}
  ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  bool append(std::span<const std::uint8_t> bytes);  // false: memory ran out
  std::uint8_t* data() { return data_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  void clear() { size_ = 0; }
  // The room already held past the bytes; commit(n) takes the first n bytes
  // written there.
  std::span<std::uint8_t> spare() { return {data_ + size_, capacity_ - size_}; }
  void commit(std::size_t n) { size_ += n; }

 private:
  std::FILE* err_;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class BodyWriter {
 public:
  enum class Mode : std::uint8_t { Stream, Hold, Discard };

  // Stream writes into `out`, which nothing else may write to until
  // flush(); Hold keeps the body in memory and Discard drops it, and neither
  // needs `out` (it may be null). `err` receives the allocation report.
  BodyWriter(Mode mode, PrinterOut* out, std::FILE* err);
  ~BodyWriter();
  BodyWriter(const BodyWriter&) = delete;
  BodyWriter& operator=(const BodyWriter&) = delete;

  // Largest room one reserve() hands out.
  static constexpr std::size_t kMaxReserve = 64 * 1024;
  static_assert(PrinterOut::kMinRoom >= kMaxReserve, "the output's room holds any reservation");

  // Room for at least n bytes (n at most kMaxReserve), or nullptr when the
  // memory to hold them could not be had (already reported).
  std::uint8_t* reserve(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - next_) >= n) return next_;
    return make_room(n);
  }
  // The bytes up to `end` in the room last reserved are written.
  void commit(std::uint8_t* end) { next_ = end; }

  bool append(std::span<const std::uint8_t> bytes);  // false: memory ran out
  // Whole lines after the last line completed: the same, but a streamed
  // body hands them on to the output as they are (after the bytes before
  // them), rather than copying them into its room or the output's buffer.
  bool append_lines(std::span<const std::uint8_t> lines);

  // A line is complete; if memory runs out later, the body ends here.
  void line_done();
  // `written` were the last bytes committed: the lines they complete are done.
  void lines_done_in(std::span<std::uint8_t> written) {
    if (mode_ == Mode::Discard || written.empty()) return;
    if (void* lf = memrchr(written.data(), kLineFeed, written.size())) {
      mark_block_ = last_;
      mark_ = static_cast<std::uint8_t*>(lf) + 1;
    }
  }
  // Drops what was written after the last complete line, as far as it has
  // not gone to the output yet.
  void back_to_line();

  // Readies the first room: the first block (Hold), a scratch room
  // (Discard), the output's room (Stream). False when memory for it could
  // not be had (reported, but for the output's own buffer).
  bool start();
  // Stream: hands what is written on to the output.
  void flush();
  // Whether no byte of the body was written (streamed bytes count).
  bool empty() const;
  // Hold: writes the whole body to `out` once.
  void write_held(PrinterOut& out) const;
  // Hold: appends the body to `to` and empties this writer, which keeps its
  // first block. False when `to` ran out of memory.
  bool move_held_to(BodyWriter& to);
  // Hold: empties this writer, which keeps its first block.
  void drop_held();
  // Hold: the bytes of the body.
  std::size_t held_size() const;
  // Hold: sets `n` bytes aside after what is written, for whole lines that
  // another writer copies there later (move_held_into); their places go to
  // `places`, in order; they must be filled before the body is written or
  // cut back. False when memory ran out (reported): `places` is then empty,
  // and back_to_line() drops what was set aside.
  bool set_aside(std::size_t n, std::vector<std::span<std::uint8_t>>& places);
  // Hold: copies the body into `places`, which hold held_size() bytes in
  // all, and empties this writer as drop_held() does.
  void move_held_into(std::span<const std::span<std::uint8_t>> places);

 private:
  struct Block;
  class Prefaulter;
  // Calls `f` with each run of the held body's bytes, in order.
  template <class F>
  void for_each_held(F f) const;
  Block* new_block(std::size_t size);
  std::uint8_t* make_room(std::size_t n);
  void lay_out_ahead();
  void drop_spare();
  void take_output_room();

  Mode mode_;
  PrinterOut* out_;
  std::FILE* err_;
  std::uint8_t* first_room_ = nullptr;  // Stream: where the room taken from the output begins
  std::uint8_t* next_ = nullptr;        // where the next byte goes
  std::uint8_t* limit_ = nullptr;       // Hold: the end of the block, or the next window's start
  Block* first_ = nullptr;              // Hold: the body's blocks in order; Discard: its scratch room
  Block* last_ = nullptr;
  Block* mark_block_ = nullptr;         // where the last complete line ended
  std::uint8_t* mark_ = nullptr;
  // Hold: the pages up to `laid_out_` bytes from the start of the last block
  // (running on into the spare, the block to follow it, allocated ahead)
  // are laid out or being laid out.
  std::size_t laid_out_ = 0;
  void* spare_ = nullptr;
  std::size_t spare_size_ = 0;
  std::unique_ptr<Prefaulter> prefaulter_;
  bool streamed_ = false;  // Stream: body bytes went on to the output
};

}  // namespace kanaprint
