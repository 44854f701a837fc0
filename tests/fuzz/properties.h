// Properties that must hold for every input, shared by the fuzz targets and
// by the test that replays the inputs kept from them. Each check runs one
// input through the library and returns what went wrong, or an empty string
// when every property held.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kanaprint::fuzz {

// The body converter. The first four bytes choose the kanji code (0, 1, 2
// or an invalid one), the filter mode (0, 1, 2), how the input is cut into
// pieces, and whether it is repeated to a larger size (FE, FF); the rest
// is the input.
std::string check_body(std::span<const std::uint8_t> data);

// The command line and the set-up sequence: the argument vector is the data
// split on NUL (no words at all for empty data).
std::string check_command_line(std::span<const std::uint8_t> data);

// A whole job in memory: the first byte is the length of the command line
// that follows (words split on NUL), the rest is the input.
std::string check_job(std::span<const std::uint8_t> data);

}  // namespace kanaprint::fuzz
