// SPDX-License-Identifier: Apache-2.0
// A body read as the printer reads it, for the tests and the fuzz targets:
// its kanji runs, and its text back as EUC-JP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kanaprint::testing {

// The body as EUC-JP text: pairs in kanji mode get their high bits back,
// half-width katakana their single shift.
std::string body_to_euc(const std::string& body);

// Where the first byte outside 21..7E inside a kanji run (between FS & and
// FS .) is; npos when there is none.
std::size_t control_in_kanji_run(std::span<const std::uint8_t> body);

}  // namespace kanaprint::testing
