// SPDX-License-Identifier: Apache-2.0
// What must hold for any byte stream read by kanaprint-view: the checks of
// the fuzz target, also replayed on the kept inputs by the normal tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kanaprint::view::tests {

// Runs the parser, the trace and the layout over `bytes`; returns an empty
// string when every property holds, else what failed.
std::string check_stream(std::span<const std::uint8_t> bytes);

}  // namespace kanaprint::view::tests
