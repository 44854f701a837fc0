// SPDX-License-Identifier: Apache-2.0
// texttokanaprint, the CUPS filter: CUPS's filter convention on the outside
// (argv of job, user, title, copies, options and an optional file; messages
// as "ERROR:", "WARNING:", "INFO:" and "PAGE:" lines; exit status 0 or 1),
// the text library inside, which prints the text as kanaprint prints it.
#pragma once

#include <cstdio>
#include <string>

#include "text/text_job.h"

namespace kanaprint {

struct FilterJob {
  text::TextSettings settings;
  bool gaiji = true;  // characters the printer lacks drawn from the font as user-defined kanji
};

// Applies the PPD's defaults and the job's options (CUPS's option text, as
// in argv[5]) to `job`. With a PPD (`ppd_path` not null) its options are
// marked as CUPS marks them (media=... selects a PageSize, a value that is
// no choice leaves the default); without one the job's words alone count.
// Values that are ignored, and options the printer cannot honour, are
// reported as one "WARNING: ..." line each on `err`.
void apply_options(const char* options_text, const char* ppd_path, FilterJob& job, std::FILE* err);

// `text` for a message: every control character as \xNN, so that no value
// can end the message's line or begin another.
std::string escaped(const char* text);

// Runs the filter on argv with the PPD at `ppd_path` (none when null) and
// the given streams (the text from argv[6], else from `in`); returns 0 when
// the job was printed, 1 on any failure.
int run_cups_filter(int argc, char* const* argv, const char* ppd_path, std::FILE* in,
                    std::FILE* out, std::FILE* err);

// The process entry: the standard streams, the PPD named by the PPD
// environment variable, and the exit.
[[noreturn]] void run_texttokanaprint(int argc, char** argv);

}  // namespace kanaprint
