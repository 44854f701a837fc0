// SPDX-License-Identifier: Apache-2.0
// Runs the body converter in memory for the body tests.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "body/body_writer.h"

namespace kanaprint::tests {

// Converts `in` into a writer in `mode`, fed in pieces whose sizes `piece`
// gives (asked before each piece; 0, or more than is left, takes the rest).
// Returns the body.
std::string run_converter(int kanji_code, int filter_mode, std::span<const std::uint8_t> in,
                          BodyWriter::Mode mode, const std::function<std::size_t()>& piece);

}  // namespace kanaprint::tests
