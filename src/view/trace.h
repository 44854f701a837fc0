// The trace: one line per item of the stream, with its offset, its bytes in
// hex, and what the printer makes of it in words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "view/stream_parser.h"

namespace kanaprint::view {

// Writes the trace of `bytes` to `out`.
void write_trace(std::span<const std::uint8_t> bytes, std::FILE* out);

// The words of one trace line for `item` (after its offset and bytes),
// under the character set `charset` (the number of ESC R).
std::string describe_item(const StreamParser& parser, const Item& item, std::uint8_t charset);

}  // namespace kanaprint::view
