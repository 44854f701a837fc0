// SPDX-License-Identifier: Apache-2.0
// Hex lines: printer bytes written as hex digits after ".h" or ".H".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kanaprint {

// Decodes the hex line `line` (".h", digit pairs, its line feed) into `dst`,
// which may be the line itself. Returns the number of bytes decoded, or 0
// when any character of a pair is not a hex digit; a pair that would take
// the line feed makes the line malformed too.
std::size_t hex_line_to_bytes(std::uint8_t* dst, std::span<const std::uint8_t> line);

}  // namespace kanaprint
