// SPDX-License-Identifier: Apache-2.0
// Properties that must hold for every input, shared by the fuzz targets and
// by the test that replays the inputs kept from them. Each check runs one
// input through the library and returns what went wrong, or an empty string
// when every property held.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kanaprint::fuzz {

// The body converter. The first three bytes choose the kanji code (0, 1,
// 2 or an invalid one), the filter mode (0, 1, 2) and how the input is cut
// into pieces; the fourth is not used (inputs kept from when it chose a
// larger size still read the same); the rest is the input. Bodies far beyond
// the buffers are tests/faults/faults_test.cpp's part. Streamed in those
// pieces, the body holds no ESC with a filter mode other than 1; with a
// valid kanji code as well, as many line feeds as the input; and for EUC-JP
// and Shift_JIS input without ESC and FS bytes, every FS & is closed by an
// FS . before the next line feed, and every byte between them is in 21..7E.
std::string check_body(std::span<const std::uint8_t> data);

// The body converter's seven paths, on the same input as check_body: fed whole or in pieces, streamed or held, read from a stream,
// or each line by a converter of its own, the body is the same bytes
// (discarded, it writes none).
std::string check_body_paths(std::span<const std::uint8_t> data);

// The command line and the set-up sequence: the argument vector is the data
// split on NUL (no words at all for empty data). The same words give the
// same bytes; the sequence has the fixed layout of commands, its parameters
// agree with the settings it rewrote, and it ends with the fixed tab stops.
std::string check_command_line(std::span<const std::uint8_t> data);

// A whole job in memory: the first byte is the length of the command line
// that follows (words split on NUL; the words that would open files are
// left out), the rest is the input. Run twice, it gives the same bytes,
// messages and status; it succeeds, and its output is the set-up sequence,
// each copy's body and form feed, and the reset.
std::string check_job(std::span<const std::uint8_t> data);

}  // namespace kanaprint::fuzz
