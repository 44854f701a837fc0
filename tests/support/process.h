// SPDX-License-Identifier: Apache-2.0
// Runs the built kanaprint executable for end-to-end tests: its standard
// output and error captured, its exit status returned.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "tests/support/job_bytes.h"

namespace kanaprint::tests {

struct Run {
  std::vector<std::string> args{};  // the words after argv[0]
  std::string input{};              // written to standard input through a pipe
  std::string stdin_path{};         // non-empty: standard input opened from this file instead
  std::string stdout_path{};        // non-empty: standard output opened (O_WRONLY) on this file
  bool close_stdout = false;      // start with standard output closed
  bool no_argv0 = false;          // start with an empty argument vector
  std::string argv0{};              // empty: the executable's path
  std::uint64_t address_limit = 0;  // non-zero: RLIMIT_AS in bytes
  std::string program{};            // empty: the kanaprint under test
  // How standard output's pipe is read: all of it at once, or as a slow
  // reader (a non-blocking pipe, read a few bytes at a time with a pause),
  // or closed after a number of bytes (0: before the program starts).
  bool slow_nonblocking_reader = false;
  std::size_t close_stdout_after = std::string::npos;
  bool ignore_sigpipe = false;      // start with SIGPIPE ignored
};

struct Result {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::size_t input_written = 0;  // bytes of Run::input that went into the pipe
};

// Path of the executable under test: $KANAPRINT, or the one this build made.
std::string kanaprint_path();
// Path of the examples folder: $KANAPRINT_EXAMPLES, or the project's.
std::string examples_path();

Result run(const Run& run);

// Whether this build runs under AddressSanitizer, which cannot run a
// program under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// `text` converted by the C library's iconv from the encoding `from` to
// `to`; on failure a text that says so, which no test expects.
std::string iconv_convert(const char* to, const char* from, const std::string& text);

// A temporary directory removed with its files when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

std::string read_file(const std::string& path);
// The files in the folders `folders` of `dir` that exist, in name order:
// the inputs a fuzz target keeps, for the tests that replay them.
std::vector<std::string> kept_inputs(const std::string& dir, std::initializer_list<const char*> folders);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

}  // namespace kanaprint::tests
