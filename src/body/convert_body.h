// SPDX-License-Identifier: Apache-2.0
// The body of a print job: the input read line by line, each line brought to
// JIS form and its designations turned into kanji-mode commands; with filter
// mode 1, hex lines and raw lines carry printer bytes as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "body/body_writer.h"
#include "body/escape_scan.h"
#include "body/hex_line.h"
#include "body/to_jis.h"

namespace kanaprint {

// Converts input that arrives in pieces of any size; the bytes written are
// the same however the input is cut.
class BodyConverter {
 public:
  BodyConverter(int kanji_code, int filter_mode, std::FILE* err);
  BodyConverter(const BodyConverter&) = delete;
  BodyConverter& operator=(const BodyConverter&) = delete;

  // Converts the next input bytes. False when memory ran out (reported);
  // the body then holds the lines completed before, and nothing more may
  // be fed.
  bool feed(std::span<const std::uint8_t> input, BodyWriter& out);

  // Ends the input. A last line without a line feed is converted as if one
  // ended it, and that line feed is left out.
  bool finish(BodyWriter& out);

  // Whether the converter is as a new one, at the start of a line: the
  // bytes fed next are converted as a new converter converts them.
  bool at_line_start() const { return line_ == Line::Start && jis_.at_rest() && scan_.idle(); }

 private:
  enum class Line : std::uint8_t { Start, Dot, Text, Hex, Raw };

  bool feed_line(std::span<const std::uint8_t> part, BodyWriter& out);
  bool end_line(BodyWriter& out, bool has_line_feed);
  bool end_text(BodyWriter& out);
  bool put_text(std::span<const std::uint8_t> text, BodyWriter& out);
  bool put_line_end(std::span<const std::uint8_t> text, BodyWriter& out, std::size_t& taken);
  static std::size_t escape_piece(std::span<const std::uint8_t> text);
  static void commit(BodyWriter& out, std::uint8_t* dst, std::size_t n);

  // Text is converted in chunks small enough for one reserve().
  static constexpr std::size_t kChunk = 16 * 1024;
  // The most text that goes at once through JIS form and the escape scan,
  // in a buffer on the stack.
  static constexpr std::size_t kEscapePiece = 1024;

  int kanji_code_;
  bool escape_lines_;  // filter mode 1: hex and raw lines
  Line line_ = Line::Start;
  JisConverter jis_;
  EscapeScan scan_;
  HexLine hex_;        // the current hex line, decoded as it is read
};

}  // namespace kanaprint
