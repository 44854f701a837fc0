// SPDX-License-Identifier: Apache-2.0
// The driver: settings, streams, the three phases of the job (set-up
// sequence, copies, job end) and the exit status.
#include "driver/job.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/bytes.h"
#include "body/body_writer.h"
#include "body/convert_body.h"
#include "options/options.h"
#include "setup/prologue.h"

namespace kanaprint {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void report_open_failure(std::FILE* err, const char* path) {
  std::fprintf(err, "can't open file : %s\n", path);
}

// The system's error report: "name: text", or the text alone without a name.
void report_error(std::FILE* err, std::string_view program_name, int error) {
  if (program_name.empty())
    std::fprintf(err, "%s\n", std::strerror(error));
  else
    std::fprintf(err, "%.*s: %s\n", static_cast<int>(program_name.size()), program_name.data(),
                 std::strerror(error));
}

// Notes the error number of a write failure the stream has met, if it is
// the first.
void note_write_error(std::FILE* out, int& error) {
  if (error == 0 && std::ferror(out)) error = errno != 0 ? errno : EIO;
}

// An error number as an exit status: never one that reads as success.
int status_of(int error) { return error % 256 == 0 ? 1 : error; }

bool is_directory(std::FILE* f) {
  struct stat st {};
  return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

// When the output is the input file itself, the input holds only what it
// held when the output was opened (nothing, once truncated): the job must
// never read back its own bytes. Returns whether that is so, and how much
// is left to read.
bool same_file(std::FILE* in, std::FILE* out, std::uint64_t& left) {
  const int in_fd = fileno(in), out_fd = fileno(out);
  if (in_fd < 0 || out_fd < 0) return false;
  struct stat si {}, so {};
  if (fstat(in_fd, &si) != 0 || fstat(out_fd, &so) != 0) return false;
  if (si.st_dev != so.st_dev || si.st_ino != so.st_ino || !S_ISREG(si.st_mode)) return false;
  const off_t at = ftello(in);
  left = at >= 0 && at < si.st_size ? static_cast<std::uint64_t>(si.st_size - at) : 0;
  return true;
}

}  // namespace

std::string_view program_name_of(int argc, char* const* argv) {
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) return {};
  const std::string_view name = argv[0];
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

CopiesResult write_copies(const JobSettings& settings, std::FILE* err,
                          const std::uint64_t* max_input) {
  std::FILE* const out = settings.out;
  // One copy is streamed as it is converted; several are held and repeated.
  const BodyWriter::Mode mode = settings.copies <= 0 ? BodyWriter::Mode::Discard
                                : settings.copies > 1 || max_input != nullptr
                                    ? BodyWriter::Mode::Hold
                                    : BodyWriter::Mode::Stream;
  BodyWriter body(mode, out, err);
  CopiesResult result;
  if (body.start()) {
    const BodyResult read = max_input ? convert_body(settings.in, settings, body, err, *max_input)
                                      : convert_body(settings.in, settings, body, err);
    result.read_error = read.read_error;
    result.out_of_memory = read.out_of_memory;
  } else {
    result.out_of_memory = true;  // the input is left unread; each copy is its form feed
  }
  // A copy that is nothing (an empty body without its form feed) is not
  // repeated: a huge copy count then costs no time.
  const bool copies_write = !body.empty() || settings.new_page == 0;
  for (std::int32_t copy = 0; copies_write && copy < settings.copies; ++copy) {
    if (mode == BodyWriter::Mode::Stream)
      body.flush();
    else
      body.write_held(out);
    if (settings.new_page == 0) write_bytes(out, kFormFeed, result.write_error);
    std::fflush(out);
  }
  if (body.write_error() != 0) result.write_error = body.write_error();
  note_write_error(out, result.write_error);
  return result;
}

void write_epilogue(const JobSettings& settings) {
  int ignored = 0;
  write_bytes(settings.out, kReset, ignored);
  std::fflush(settings.out);
}

int run_job(int argc, char* const* argv, JobStreams streams) {
  const std::string_view program_name = program_name_of(argc, argv);
  JobSettings settings;
  settings.in = streams.in;
  settings.out = streams.out;
  if (!parse_options(argc, argv, settings)) {
    print_usage(program_name, streams.err);
    return 0;
  }
  return run_settings(settings, program_name, streams.err);
}

int run_settings(JobSettings& settings, std::string_view program_name, std::FILE* err) {
  // The input is opened first, so that a missing input leaves the output
  // untouched.
  File in_file, out_file;
  if (settings.in_path != nullptr) {
    in_file.reset(std::fopen(settings.in_path, "r"));
    if (!in_file || is_directory(in_file.get())) {
      report_open_failure(err, settings.in_path);
      return 1;
    }
    settings.in = in_file.get();
  }
  if (settings.out_path != nullptr) {
    out_file.reset(std::fopen(settings.out_path, "w"));
    if (!out_file) {
      report_open_failure(err, settings.out_path);
      return 1;
    }
    settings.out = out_file.get();
  }
  std::uint64_t left = 0;
  const bool reads_own_output = same_file(settings.in, settings.out, left);

  int write_error = 0;
  write_prologue(settings, settings.out);
  note_write_error(settings.out, write_error);
  CopiesResult job = write_copies(settings, err, reads_own_output ? &left : nullptr);
  if (write_error == 0) write_error = job.write_error;
  write_epilogue(settings);
  note_write_error(settings.out, write_error);

  in_file.reset();
  if (out_file && std::fclose(out_file.release()) != 0 && write_error == 0)
    write_error = errno != 0 ? errno : EIO;

  int status = job.out_of_memory ? 1 : 0;
  if (job.read_error != 0) {
    report_error(err, program_name, job.read_error);
    status = status_of(job.read_error);
  }
  if (write_error != 0) {
    report_error(err, program_name, write_error);
    status = status_of(write_error);
  }
  return status;
}

void run_filter(int argc, char** argv) { std::exit(run_job(argc, argv, {stdin, stdout, stderr})); }

}  // namespace kanaprint
