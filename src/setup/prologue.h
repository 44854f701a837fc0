// The printer set-up sequence written at the start of every job.
#pragma once

#include <cstdio>

#include "driver/settings.h"

namespace kanaprint {

// Writes the whole set-up sequence to `out`, rewriting the settings it
// derives (pitch, line spacing in inches, margins in inches, typefaces).
void write_prologue(JobSettings& settings, std::FILE* out);

// The page-length and margin commands, part of the set-up sequence.
void write_page_format(JobSettings& settings, std::FILE* out);

}  // namespace kanaprint
