// SPDX-License-Identifier: Apache-2.0
// The bytes of a job as the tests and the fuzz targets write and read them:
// hex text, the fixed parts of every job, and a body read as the printer
// reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kanaprint::tests {

// The bytes of a string, as the library takes them.
inline std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Bytes as "41 1C 26 ...", for readable failure messages.
std::string hex(std::span<const std::uint8_t> bytes);
inline std::string hex(const std::string& bytes) { return hex(bytes_of(bytes)); }
// "41 1C 26" to bytes.
std::string unhex(const char* text);

// The 16 bytes around byte `at` of `bytes`, as "[41 1C ...] from byte N".
std::string around(std::span<const std::uint8_t> bytes, std::size_t at);

// `s` `times` over.
std::string repeat(const std::string& s, std::size_t times);

// Empty when `got` is `want`; else their sizes and where they part, without
// printing megabytes.
std::string difference(std::span<const std::uint8_t> want, std::span<const std::uint8_t> got);
inline std::string difference(const std::string& want, const std::string& got) {
  return difference(bytes_of(want), bytes_of(got));
}

// The lines of `text`, each with its line feed; a last line without one.
std::vector<std::string> lines_of(const std::string& text);

// The end of every set-up sequence: the tab stops every 8 columns (ESC D)
// and every 8 lines (ESC B).
std::string tab_stops();

// The 77-byte set-up sequence of the default settings.
std::string default_prologue();

// The body as EUC-JP text: pairs in kanji mode get their high bits back,
// half-width katakana their single shift.
std::string body_to_euc(const std::string& body);

// Empty when the EUC-JP and Shift_JIS bodies of one UTF-8 `text` are the
// same line for line, but for the lines of half-width katakana (which EUC-JP
// frames with FS . and Shift_JIS does not); else the first line they part on.
std::string euc_sjis_difference(const std::string& text, const std::string& euc, const std::string& sjis);

// Where the first byte outside 21..7E inside a kanji run (between FS & and
// FS .) is; npos when there is none.
std::size_t control_in_kanji_run(std::span<const std::uint8_t> body);

}  // namespace kanaprint::tests
