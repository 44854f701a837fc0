// SPDX-License-Identifier: Apache-2.0
// What must hold for any job the CUPS filter is given, whatever its options
// and print file: the checks of fuzz_cups_filter, also replayed by
// cups_filter_test on the inputs kept from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kanaprint::tests {

// A run of the filter in memory. The first byte chooses whether there is a
// PPD (bit 0, the project's own), whether the text is a print file named
// in the argument vector rather than standard input (bit 1), and the
// copies word (bits 2-3: "1", "2", "1", and "0", which is refused), and
// whether user-defined kanji are drawn as the options say (bit 4; else
// the options begin with Gaiji=False, as loading a font is slow); the
// second is the length of the options text that follows (up to a NUL, as
// an argument ends there); the rest is the text. Checks:
//  - the status is 0, or 1 with an "ERROR: " line;
//  - every message is a whole line that begins "ERROR: ", "WARNING: ",
//    "INFO: " or "PAGE: ", whatever the options held;
//  - a job that is refused or fails before its text prints nothing; one
//    that prints is read by the printer's model as commands, controls and
//    characters it has, none cut off, and ends with the reset;
//  - the printer's model lays it out on as many pages as the PAGE: lines
//    count with their copies.
// `ppd` is the PPD's path. Returns what went wrong, or an empty string.
std::string check_cups_filter(std::span<const std::uint8_t> data, const char* ppd);

}  // namespace kanaprint::tests
