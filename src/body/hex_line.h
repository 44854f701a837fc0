// SPDX-License-Identifier: Apache-2.0
// Hex lines: printer bytes written as hex digits after ".h" or ".H".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "body/body_writer.h"

namespace kanaprint {

// The digits of one hex line (after ".h", before its line feed), decoded as
// they arrive, first digit of each pair the high nibble. The line is well
// formed when every byte is a hex digit and their count is even (an odd
// count would make the line feed the last digit); otherwise it yields
// nothing, however much of it was decoded. The decoded bytes are held until
// the line ends: half the size of the line, not the line itself.
class HexLine {
 public:
  explicit HexLine(std::FILE* err) : decoded_(err) {}

  // The next digits of the line. False when memory ran out (reported).
  bool feed(std::span<const std::uint8_t> digits);
  // The line's bytes once it has ended: empty when it was malformed.
  std::span<const std::uint8_t> bytes() const;
  // Readies the next line.
  void clear();

 private:
  enum class Decoded : std::uint8_t { Done, Malformed, OutOfMemory };
  Decoded decode(std::span<const std::uint8_t> digits, std::span<std::uint8_t> room, bool staged,
                 std::size_t& n);
  bool malformed();

  ByteBuffer decoded_;
  int high_ = -1;  // the high nibble of a pair whose low digit is to come
  bool malformed_ = false;
};

}  // namespace kanaprint
