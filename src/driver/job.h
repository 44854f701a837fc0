// SPDX-License-Identifier: Apache-2.0
// The filter driver: one run is one print job, from the command line to the
// exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "base/settings.h"

namespace kanaprint {

// The streams a job starts from; -in and -out replace the first two.
struct JobStreams {
  std::FILE* in;
  std::FILE* out;
  std::FILE* err;
};

// The part of argv[0] after its last '/'; empty when there is no argv[0].
std::string_view program_name_of(int argc, char* const* argv);

// Runs the whole job and returns the exit status.
int run_job(int argc, char* const* argv, JobStreams streams);

// Runs a job whose settings are complete: opens `in_path` and `out_path`
// when set (else uses `in` and `out`), writes the set-up sequence, the copies
// and the job end, reports failures to `err` under `program_name`, and
// returns the exit status.
int run_settings(JobSettings& settings, std::string_view program_name, std::FILE* err);

// The process entry: runs the job on the standard streams and exits.
[[noreturn]] void run_filter(int argc, char** argv);

// What writing the copies met, for the exit status.
struct CopiesResult {
  int read_error = 0;     // error number of a failed read of the input
  int write_error = 0;    // error number of the first failed write
  bool out_of_memory = false;
};

// Converts the input and writes the body `copies` times, each copy followed
// by a form feed unless `new_page` is set. With `max_input` set, at most that
// many bytes are read and the body is held until the input is read.
CopiesResult write_copies(const JobSettings& settings, std::FILE* err,
                          const std::uint64_t* max_input = nullptr);

// Writes the job end (ESC @) and flushes.
void write_epilogue(const JobSettings& settings);

}  // namespace kanaprint
