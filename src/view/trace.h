// SPDX-License-Identifier: Apache-2.0
// The trace: one line per item of the stream, with its offset, its bytes in
// hex, and what the printer makes of it in words.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "printer/characters.h"
#include "printer/commands.h"
#include "printer/stream_parser.h"
#include "printer/user_kanji.h"

namespace kanaprint::view {

// Writes the trace of `bytes` to `out`.
void write_trace(std::span<const std::uint8_t> bytes, std::FILE* out);

// What the trace keeps of the printer's settings: the character set its
// text is read in, the line spacing a page length in lines is measured by,
// and the user-area codes that FS 2 has defined.
struct TraceState {
  std::uint8_t charset = printer::kJapan;            // the number of ESC R
  std::int64_t spacing = printer::kDefaultSpacing;   // 1/360 inch
  std::array<bool, printer::kUserKanjiCount> user_kanji{};

  // Takes in what `item` changes.
  void follow(const printer::StreamParser& parser, const printer::Item& item);
};

// The words of one trace line for `item` (after its offset and bytes).
std::string describe_item(const printer::StreamParser& parser, const printer::Item& item,
                          const TraceState& state);

}  // namespace kanaprint::view
