// SPDX-License-Identifier: Apache-2.0
// texttokanaprint, the CUPS filter: CUPS's filter convention on the outside
// (argv of job, user, title, copies, options and an optional file; messages
// as "ERROR: ..." lines; exit status 0 or 1), kanaprint's job inside. The
// text, in whichever encoding, is brought to EUC-JP and printed as kanaprint
// prints EUC-JP text with the same settings.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/settings.h"

namespace kanaprint {

// The KanjiCode option: the encoding of the text, or Auto to detect it.
enum class KanjiChoice : std::uint8_t { Auto, Utf8, EucJp, ShiftJis, Jis };

struct FilterJob {
  JobSettings settings;  // kanji_code stays 0: the job reads EUC-JP
  KanjiChoice kanji = KanjiChoice::Auto;
};

// Applies the PPD's defaults and the job's options (CUPS's option text, as
// in argv[5]) to `job`. With a PPD (`ppd_path` not null) its options are
// marked as CUPS marks them (media=... selects a PageSize, a value that is
// no choice leaves the default); without one the job's words alone count.
// Values that are ignored are reported as "WARNING: ..." lines on `err`.
void apply_options(const char* options_text, const char* ppd_path, FilterJob& job, std::FILE* err);

// Runs the filter on argv with the PPD at `ppd_path` (none when null) and
// the given streams (the text from argv[6], else from `in`); returns 0 when
// the job was printed, 1 on any failure.
int run_cups_filter(int argc, char* const* argv, const char* ppd_path, std::FILE* in,
                    std::FILE* out, std::FILE* err);

// The process entry: the standard streams, the PPD named by the PPD
// environment variable, and the exit.
[[noreturn]] void run_texttokanaprint(int argc, char** argv);

}  // namespace kanaprint
