// SPDX-License-Identifier: Apache-2.0
// The filter driver: one run is one print job, from the command line to the
// exit status. The job itself takes its text as a stream, as bytes, or in
// pieces as a caller decodes it, and writes through one printer output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

#include "base/printer_out.h"
#include "base/settings.h"
#include "body/body_writer.h"
#include "body/convert_body.h"

namespace kanaprint {

// One print job over text that arrives in pieces: start() writes the set-up
// sequence, feed() converts the next text bytes (in the job's kanji code),
// finish() writes the copies and the job end, closes the output and
// returns the exit status. Failures are reported to `err` under
// `program_name`, as the filter reports them.
class PrintJob {
 public:
  // `settings` are complete (the set-up sequence rewrites some of them);
  // `out` belongs to the caller, but the job closes it in finish().
  PrintJob(JobSettings& settings, PrinterOut& out, std::string_view program_name,
           std::FILE* err);
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
  ~PrintJob();

  void start();

  // False once the job takes no more text: the output has failed, or
  // memory ran out (reported). The caller then stops reading and finishes.
  bool feed(std::span<const std::uint8_t> text);

  // Printer commands that go as they are between the text fed so far and
  // the text fed next (a user-defined character's pattern before the line
  // that prints it), in every copy. The text fed so far must end with a
  // whole character. False as feed() is.
  bool feed_commands(std::span<const std::uint8_t> commands);

  // `read_error` is the error number of a failed read that ended the text
  // (0: none); it is reported before a write failure, and the status is
  // the write failure's number when both happened.
  int finish(int read_error = 0);

 private:
  bool stop();
  bool ran_out_of_memory();
  bool begin_body();
  bool convert(std::span<const std::uint8_t> text);
  void write_copies();
  void write_epilogue();

  JobSettings& settings_;
  PrinterOut& out_;
  std::string_view program_name_;
  std::FILE* err_;
  BodyWriter::Mode mode_;
  BodyWriter body_;
  BodyConverter converter_;
  // Converts the middle lines of large pieces of text on a thread of its
  // own, beside the rest; started by the first such piece.
  class Helper;
  std::unique_ptr<Helper> helper_;
  bool helper_tried_ = false;
  // The job's share of a piece, in kShares parts.
  static constexpr std::size_t kShares = 64;
  std::size_t own_shares_ = kShares / 2;
  bool text_began_ = false;
  bool stopped_ = false;
  bool out_of_memory_ = false;
};

// The job over all of `text` at once: the CUPS filter, tests, fuzz targets.
int print_bytes(JobSettings& settings, std::span<const std::uint8_t> text, PrinterOut& out,
                std::string_view program_name, std::FILE* err);

// The job over the text read from `in` to its end, or until the output
// fails, by read_blocks (base/ring_reader.h): a regular file is read on a
// thread of its own, each buffer converted as the next ones are read.
int print_stream(JobSettings& settings, std::FILE* in, PrinterOut& out,
                 std::string_view program_name, std::FILE* err);

// The streams a run starts from; -in and -out replace the first two.
struct JobStreams {
  std::FILE* in;
  PrinterOut& out;
  std::FILE* err;
};

// The part of argv[0] after its last '/'; empty when there is no argv[0].
std::string_view program_name_of(int argc, char* const* argv);

// Runs the whole job from its command line and returns the exit status.
int run_job(int argc, char* const* argv, JobStreams streams);

// Runs a job whose settings are complete: opens `in_path` and `out_path`
// when set (else uses the streams), refuses an output that is the input
// file, prints the job and returns the exit status.
int run_settings(JobSettings& settings, std::string_view program_name, JobStreams streams);

// The process entry: runs the job on the standard streams and exits.
[[noreturn]] void run_filter(int argc, char** argv);

}  // namespace kanaprint
