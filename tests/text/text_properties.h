// SPDX-License-Identifier: Apache-2.0
// What must hold for any text job, whatever its bytes, encoding and
// settings: the checks of fuzz_text, also replayed by text_test on the
// inputs kept from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kanaprint::text::tests {

// A whole text job in memory. The first byte chooses the encoding (0 told
// from the text, 1..9 each of text::Encoding in its order), the second the
// pitch (bits 0-1: 10, 12, 15 cpi), 8 lpi (bit 2), the page length (bit 3),
// the Gothic typeface (bit 4), two copies (bit 5) and pages 2 to 3 only
// (bit 6); the third the paper (A4, B5, a postcard, Letter, or one of 2 x
// 1.5 and 3 x 2 inches, which fill pages in a few lines); the fourth how
// the text is cut into pieces; the rest is the text. Checks:
//  - fed in those pieces, placed a character at a time, and taken by
//    workers in chunks of a few bytes, the job gives the same bytes,
//    pages, counts and encoding as fed whole on one thread;
//  - a text whose encoding was told prints the same named;
//  - only text that no reading fits is refused, and then nothing is
//    printed; a job that is not refused succeeds;
//  - the pages told are numbered from 1 in order, and the printer's model
//    lays the bytes out on as many pages as they make with their copies;
//  - every page printed, each copy alike, holds the text's characters in
//    its order: each that the printer has printed as itself, spaces,
//    controls and line ends aside, and stand-ins, geta marks or nothing
//    only where the text held a character the printer lacks.
// Returns what went wrong, or an empty string.
std::string check_text_job(std::span<const std::uint8_t> data);

}  // namespace kanaprint::text::tests
