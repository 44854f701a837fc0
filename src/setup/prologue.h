// SPDX-License-Identifier: Apache-2.0
// The printer set-up sequence written at the start of every job.
#pragma once

#include "base/printer_out.h"
#include "base/settings.h"

namespace kanaprint {

// Writes the whole set-up sequence to `out`: pitch, line spacing, typefaces,
// character set, page length and margins, tab stops. Rewrites the settings
// with what the printer was told: `font_width` becomes the pitch in
// characters per inch, `line_space` the line spacing in inches, out-of-range
// typefaces 0, and the margins (through write_page_format) inches.
void write_prologue(JobSettings& settings, PrinterOut& out);

// The page-length command (when `special_mode` is on) and the left and right
// margin commands. Needs `font_width` and `line_space` as write_prologue
// leaves them; `margin_left` becomes the left margin in inches and
// `margin_right` the right-margin position in inches from the left edge.
void write_page_format(JobSettings& settings, PrinterOut& out);

}  // namespace kanaprint
