// SPDX-License-Identifier: Apache-2.0
// Faults around the job: streams that cannot be opened, read or written,
// memory that runs out, and inputs far larger than any buffer. Each case
// checks the bytes written, the messages and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/job.h"
#include "tests/support/in_memory.h"
#include "tests/support/process.h"

namespace kanaprint {
namespace {

using tests::default_prologue;
using tests::difference;
using tests::repeat;
using tests::hex;
using tests::TempDir;
using tests::unhex;

const std::string kFormFeed = "\x0C";
const std::string kReset = unhex("1B 40");  // ESC @  initialise printer

// The whole output of a job with the default set-up: each copy is the body
// and a form feed.
std::string job_of(const std::string& body, int copies) {
  return default_prologue() + repeat(body + kFormFeed, static_cast<std::size_t>(copies)) + kReset;
}

// ---------------------------------------------------------------------------
// The executable against streams that fail. In the words of a case, "@"
// stands for a fresh folder that holds a plain file "file" and a folder
// "dir", and "$" for the test's own process id. Reading a process's memory
// from offset 0 fails with EIO; standard input is opened on the memory of
// this test process, which lives on while the job runs (a job's own
// /proc/self/mem opened before its exec reads as empty once the exec
// replaced that memory).

struct StreamFault {
  const char* name;
  std::vector<std::string> args;
  const char* stdin_path;   // "": the input through a pipe
  const char* stdout_path;  // "": captured; "-": closed
  bool no_argv0;
  std::string input;
  std::string out;  // all of standard output
  const char* err;
  int status;
  const char* absent;  // a path the job must not create; "" for none
};

void PrintTo(const StreamFault& c, std::ostream* os) { *os << c.name; }

const std::string kKanjiLine = unhex("41 B0 A1 0A");
const std::string kKanjiBody = unhex("41 1C 26 30 21 1C 2E 0A");

const StreamFault kStreamFaults[] = {
    // Writing fails: the job is written all the same, the failure reported once.
    {"FullDevice", {}, "", "/dev/full", false, "A\n", "",
     "kanaprint: No space left on device\n", 28, ""},
    {"FullDeviceAsOutputPath", {"-out", "/dev/full"}, "", "", false, "A\n", "",
     "kanaprint: No space left on device\n", 28, ""},
    {"FullDeviceHoldingTwoCopies", {"-cp", "2"}, "", "/dev/full", false, "A\n", "",
     "kanaprint: No space left on device\n", 28, ""},
    {"StandardOutputClosed", {}, "", "-", false, "A\n", "", "kanaprint: Bad file descriptor\n", 9,
     ""},
    {"NoArgv0FullDevice", {}, "", "/dev/full", true, "A\n", "", "No space left on device\n", 28,
     ""},
    {"NoArgv0RunsAsUsual", {}, "", "", true, kKanjiLine, job_of(kKanjiBody, 1), "", 0, ""},
    // The output cannot be opened.
    {"OutputInMissingFolder", {"-out", "@/missing/job.prn"}, "", "", false, "A\n", "",
     "can't open file : @/missing/job.prn\n", 1, "@/missing"},
    {"OutputBelowAFile", {"-out", "@/file/job.prn"}, "", "", false, "A\n", "",
     "can't open file : @/file/job.prn\n", 1, ""},
    {"OutputIsAFolder", {"-out", "@/dir"}, "", "", false, "A\n", "", "can't open file : @/dir\n",
     1, ""},
    // The input cannot be opened: the output is never created.
    {"MissingInput", {"-in", "@/missing", "-out", "@/job.prn"}, "", "", false, "", "",
     "can't open file : @/missing\n", 1, "@/job.prn"},
    {"InputIsAFolder", {"-in", "@/dir", "-out", "@/job.prn"}, "", "", false, "", "",
     "can't open file : @/dir\n", 1, "@/job.prn"},
    {"EmptyInputPath", {"-in", "", "-out", "@/job.prn"}, "", "", false, "", "",
     "can't open file : \n", 1, "@/job.prn"},
    // Reading fails: the job is framed, then the failure is reported.
    {"ReadErrorOnStandardInput", {}, "/proc/$/mem", "", false, "", job_of("", 1),
     "kanaprint: Input/output error\n", 5, ""},
    {"ReadErrorOnInputPath", {"-in", "/proc/self/mem", "-cp", "2"}, "", "", false, "",
     job_of("", 2), "kanaprint: Input/output error\n", 5, ""},
    {"StandardInputIsAFolder", {}, "@/dir", "", false, "", job_of("", 1),
     "kanaprint: Is a directory\n", 21, ""},
    // Both fail: the read failure first, the status from the write failure.
    {"ReadAndWriteErrors", {}, "/proc/$/mem", "/dev/full", false, "", "",
     "kanaprint: Input/output error\nkanaprint: No space left on device\n", 28, ""},
    {"FolderAsInputIntoAFullDevice", {}, "@/dir", "/dev/full", false, "", "",
     "kanaprint: Is a directory\nkanaprint: No space left on device\n", 28, ""},
    // A failed output ends the job: no more reading, no more copies.
    {"EndlessInputIntoAFullDevice", {}, "/dev/zero", "/dev/full", false, "", "",
     "kanaprint: No space left on device\n", 28, ""},
    {"EndlessInputHeldIntoAFullDevice", {"-cp", "2"}, "/dev/zero", "/dev/full", false, "", "",
     "kanaprint: No space left on device\n", 28, ""},
    {"EndlessInputWithoutCopiesIntoAFullDevice", {"-cp", "0"}, "/dev/zero", "/dev/full", false,
     "", "", "kanaprint: No space left on device\n", 28, ""},
    {"HugeCopyCountIntoAFullDevice", {"-cp", "2000000000"}, "", "/dev/full", false, "A\n", "",
     "kanaprint: No space left on device\n", 28, ""},
    {"HugeCopyCountOfFormFeedsIntoAFullDevice", {"-cp", "2000000000"}, "", "/dev/full", false, "",
     "", "kanaprint: No space left on device\n", 28, ""},
};

std::string expand(const std::string& text, const TempDir& dir) {
  std::string s;
  for (const char c : text) {
    if (c == '@')
      s += dir.dir();
    else if (c == '$')
      s += std::to_string(getpid());
    else
      s += c;
  }
  return s;
}

class StreamFaultTest : public ::testing::TestWithParam<StreamFault> {};

TEST_P(StreamFaultTest, ReportsAndFramesTheJob) {
  const StreamFault& c = GetParam();
  TempDir dir;
  tests::write_file(dir.path("file"), "");
  ASSERT_EQ(mkdir(dir.path("dir").c_str(), 0755), 0);
  tests::Run run{.input = c.input, .no_argv0 = c.no_argv0};
  for (const std::string& word : c.args) run.args.push_back(expand(word, dir));
  run.stdin_path = expand(c.stdin_path, dir);
  run.close_stdout = std::string(c.stdout_path) == "-";
  if (!run.close_stdout) run.stdout_path = c.stdout_path;

  const auto r = tests::run(run);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, expand(c.err, dir));
  EXPECT_EQ(hex(r.out), hex(c.out));
  if (*c.absent != '\0') {
    EXPECT_FALSE(tests::file_exists(expand(c.absent, dir))) << c.absent;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StreamFaultTest, ::testing::ValuesIn(kStreamFaults),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------------------
// Pipes to standard output as a printer's spooler may hand them over.

// The job's body for `lines` lines of text that hold kanji runs.
const std::string kMixedLine = "A\xB0\xA1" "B\n";
const std::string kMixedBody = unhex("41 1C 26 30 21 1C 2E 42 0A");

// A non-blocking pipe whose reader is slower than the job: every write that
// the pipe cannot take yet is waited for, so the stream has no holes (a
// hole inside a kanji run would print the text after it as kanji).
TEST(SlowReader, GetsEveryByteAndTheReset) {
  constexpr std::size_t kLines = 300000;  // 2.7 MB of output
  for (const int copies : {1, 2}) {
    const auto r = tests::run({.args = {"-cp", std::to_string(copies)},
                                 .input = repeat(kMixedLine, kLines),
                                 .slow_nonblocking_reader = true});
    EXPECT_EQ(r.status, 0) << copies;
    EXPECT_EQ(r.err, "") << copies;
    EXPECT_EQ(difference(job_of(repeat(kMixedBody, kLines), copies), r.out), "") << copies;
  }
}

// A reader that has gone, with SIGPIPE ignored: the first failed write ends
// the job, however much input is left (here endless), and what reached the
// reader is the job's beginning. (A held body is written only once it is
// read to its end, so endless input for two copies meets a reader that
// is gone before the job starts.)
TEST(ReaderGone, EndsTheJobWithTheWriteFailure) {
  struct Case {
    std::size_t read;  // bytes read before the reader goes
    const char* copies;
  };
  for (const Case c : {Case{0, "1"}, Case{0, "2"}, Case{0, "0"}, Case{1 << 20, "1"}}) {
    const auto r = tests::run({.args = {"-cp", c.copies},
                                 .stdin_path = "/dev/zero",
                                 .close_stdout_after = c.read,
                                 .ignore_sigpipe = true});
    EXPECT_EQ(r.status, 32) << c.read << " bytes read, " << c.copies << " copies";
    EXPECT_EQ(r.err, "kanaprint: Broken pipe\n") << c.read << " bytes read, " << c.copies;
    const std::string want = default_prologue() + std::string(r.out.size(), '\0');
    EXPECT_EQ(difference(want.substr(0, r.out.size()), r.out), "") << c.read;
  }
}

// ---------------------------------------------------------------------------
// Streams that fail part way, in memory: the input gives its bytes and then
// an error, the output takes a number of bytes and then fails.

struct FailingInput {
  std::string bytes;
  std::size_t at = 0;
  int error;  // after the bytes; 0: they end cleanly
};

ssize_t read_then_fail(void* cookie, char* buf, std::size_t size) {
  auto& in = *static_cast<FailingInput*>(cookie);
  if (in.at == in.bytes.size()) {
    if (in.error == 0) return 0;
    errno = in.error;
    return -1;
  }
  const std::size_t n = std::min(size, in.bytes.size() - in.at);
  std::memcpy(buf, in.bytes.data() + in.at, n);
  in.at += n;
  return static_cast<ssize_t>(n);
}

struct FailingOutput {
  std::string bytes;
  std::size_t room;  // bytes taken before every write fails
  int error;
  bool failed = false;
};

int write_then_fail(void* context, std::span<const std::uint8_t> bytes) {
  auto& out = *static_cast<FailingOutput*>(context);
  out.failed = out.failed || bytes.size() > out.room - out.bytes.size();
  if (out.failed) return out.error;
  out.bytes.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return 0;
}

std::FILE* failing_input(FailingInput& in) {
  return fopencookie(&in, "r", {read_then_fail, nullptr, nullptr, nullptr});
}

struct Job {
  int status;
  std::string err;
};

// Runs a job named "kanaprint" with `words` over the given input, which it
// closes, and output.
Job run_with(const std::vector<std::string>& words, std::FILE* in, FailingOutput& failing) {
  const tests::Argv args(words);
  tests::MemoryStream err;
  PrinterOut out(ByteSink{write_then_fail, &failing});
  const int status = run_job(args.argc(), args.argv(), {in, out, err.get()});
  std::fclose(in);
  return {status, err.text()};
}

struct ReadFault {
  const char* name;
  std::vector<std::string> args;
  const char* in;    // hex; the read error follows these bytes
  const char* body;  // hex
  int copies;
};

void PrintTo(const ReadFault& c, std::ostream* os) { *os << c.name; }

// The bytes before the error are the input: a partial last line is kept as
// a last line without a line feed is.
const ReadFault kReadFaults[] = {
    {"MidLine", {}, "41 42 0A 43", "41 42 0A 43", 1},
    {"MidLineHeld", {"-cp", "2"}, "41 42 0A 43", "41 42 0A 43", 2},
    {"TornKanjiIsDropped", {}, "B0 A1 B0", "1C 26 30 21 1C 2E", 1},
    {"MidHexLine", {"-fm", "1"}, "41 0A 2E 68 31 42 34 30", "41 0A 1B 40", 1},
    {"AfterWholeLines", {"-fc", "1", "-cp", "2"}, "88 9F 0A", "1C 26 30 21 1C 2E 0A", 2},
};

class ReadFaultTest : public ::testing::TestWithParam<ReadFault> {};

TEST_P(ReadFaultTest, EndsTheInputAndIsReportedAfterTheJob) {
  const ReadFault& c = GetParam();
  FailingInput in{unhex(c.in), 0, EIO};
  FailingOutput out{"", std::string::npos, 0};
  const Job job = run_with(c.args, failing_input(in), out);
  EXPECT_EQ(job.status, 5);
  EXPECT_EQ(job.err, "kanaprint: Input/output error\n");
  EXPECT_EQ(hex(out.bytes), hex(job_of(unhex(c.body), c.copies)));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadFaultTest, ::testing::ValuesIn(kReadFaults),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A write that fails in the middle of a long body is kept and reported,
// however the writes after it go; what was written is the job's beginning.
TEST(WriteFault, MidBodyFailureIsReported) {
  const std::string line = "A\xB0\xA1\n";
  const std::size_t lines = 300000;
  for (const int copies : {1, 2}) {
    FailingInput in{repeat(line, lines), 0, 0};
    FailingOutput out{"", 1 << 20, ENOSPC};
    const Job job = run_with({"-cp", std::to_string(copies)}, failing_input(in), out);
    EXPECT_EQ(job.status, 28) << copies;
    EXPECT_EQ(job.err, "kanaprint: No space left on device\n") << copies;
    const std::string want = job_of(repeat(unhex("41 1C 26 30 21 1C 2E 0A"), lines), copies);
    EXPECT_EQ(difference(want.substr(0, out.bytes.size()), out.bytes), "") << copies;
  }
}

// An error number that is a multiple of 256 would read as success as a
// status: it becomes 1.
TEST(WriteFault, ErrorNumberOfAMultipleOf256IsStatus1) {
  FailingInput in{"A\n", 0, 0};
  FailingOutput out{"", 0, 512};
  const Job job = run_with({}, failing_input(in), out);
  EXPECT_EQ(job.status, 1);
  EXPECT_EQ(job.err, std::string("kanaprint: ") + std::strerror(512) + "\n");
}

// ---------------------------------------------------------------------------
// Memory runs out: the lines completed so far form the body, each copy is
// written, and the job is framed.

using tests::kAddressSanitizer;

// Through a pipe the job converts the text alone; from a file a second
// thread converts the middle of each buffer, whose lines the body takes in
// their place.
TEST(MemoryFault, BodyTooLargeForTheAddressSpace) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  const std::string line = "A\xB0\xA1" "B\n";
  const std::string converted = unhex("41 1C 26 30 21 1C 2E 42 0A");
  const std::size_t lines = (200u << 20) / line.size();
  const std::string text = repeat(line, lines);
  TempDir dir;
  const std::string file = dir.path("in");
  tests::write_file(file, text);
  for (const bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "from a file" : "through a pipe");
    tests::Run run{.args = {"-cp", "2"}, .address_limit = 64u << 20};
    if (from_file)
      run.stdin_path = file;
    else
      run.input = text;
    const auto r = tests::run(run);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "memory allocation error");
    // The set-up sequence, the same body of whole lines twice, each with its
    // form feed, and the reset.
    const std::string prologue = default_prologue();
    ASSERT_GE(r.out.size(), prologue.size() + 4);
    EXPECT_EQ(hex(r.out.substr(0, prologue.size())), hex(prologue));
    EXPECT_EQ(hex(r.out.substr(r.out.size() - 3)), "0C 1B 40");
    const std::string copies = r.out.substr(prologue.size(), r.out.size() - prologue.size() - 2);
    ASSERT_EQ(copies.size() % 2, 0u);
    const std::string copy = copies.substr(0, copies.size() / 2);
    EXPECT_EQ(difference(copy, copies.substr(copy.size())), "");
    const std::string body = copy.substr(0, copy.size() - 1);
    EXPECT_EQ(body.size() % converted.size(), 0u);
    EXPECT_LT(body.size() / converted.size(), lines);
    EXPECT_GT(body.size(), 1u << 20) << "memory ran out before the first block was filled";
    EXPECT_EQ(difference(repeat(converted, body.size() / converted.size()), body), "");
  }
}

// A hex line is held until its line feed: one beyond the address space ends
// the body with the lines before it, streamed or held.
TEST(MemoryFault, HexLineTooLargeForTheAddressSpace) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  const std::string input = "A\n.h" + repeat("41", 100u << 20) + "\nB\n";
  for (const int copies : {1, 2}) {
    const auto r = tests::run({.args = {"-fm", "1", "-cp", std::to_string(copies)},
                                 .input = input,
                                 .address_limit = 64u << 20});
    EXPECT_EQ(r.status, 1) << copies;
    EXPECT_EQ(r.err, "memory allocation error") << copies;
    EXPECT_EQ(hex(r.out), hex(job_of("A\n", copies))) << copies;
  }
}

// One copy is streamed: a body larger than the address space needs no more
// memory than a small one.
TEST(MemoryFault, OneCopyIsStreamedUnderTheLimit) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  const std::string line = "A\xB0\xA1" "B\n";
  const std::size_t lines = (200u << 20) / line.size();
  const auto r = tests::run({.input = repeat(line, lines), .address_limit = 64u << 20});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(difference(job_of(repeat(unhex("41 1C 26 30 21 1C 2E 42 0A"), lines), 1), r.out), "");
}

// ---------------------------------------------------------------------------
// Inputs far beyond any buffer: held whole and converted exactly, streamed
// for one copy and held for two.

// Bytes made when a case runs: `head`, `times` copies of `unit`, `tail`.
struct Repeated {
  std::string head;
  std::string unit;
  std::size_t times;
  std::string tail;
  std::string make() const { return head + repeat(unit, times) + tail; }
};

struct LargeInput {
  const char* name;
  std::vector<std::string> args;
  Repeated input;
  Repeated body;
};

void PrintTo(const LargeInput& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kMillion = 1000000;
constexpr std::size_t k64MiB = 64u << 20;

// The hiragana A (JIS 24 22) a million times on one line, in each encoding.
const Repeated kMillionKanjiBody{"\x1C&", "\x24\x22", kMillion, "\x1C.\n"};  // FS & ... FS .

const LargeInput kLargeInputs[] = {
    {"LineOf64MiB", {}, {"", "A", k64MiB - 1, "\nB\n"}, {"", "A", k64MiB - 1, "\nB\n"}},
    {"LastLineOf64MiB", {}, {"", "A", k64MiB, ""}, {"", "A", k64MiB, ""}},
    {"KanjiLineOf64MiB", {}, {"A", "\xB0\xA1", k64MiB / 2, "\n"},
     {"A\x1C&", "\x30\x21", k64MiB / 2, "\x1C.\n"}},
    {"MillionKanjiEucJp", {}, {"", "\xA4\xA2", kMillion, "\n"}, kMillionKanjiBody},
    {"MillionKanjiShiftJis", {"-fc", "1"}, {"", "\x82\xA0", kMillion, "\n"}, kMillionKanjiBody},
    {"MillionKanjiJis", {"-fc", "2"}, {"\x1B$B", "\x24\x22", kMillion, "\x1B(B\n"},
     kMillionKanjiBody},
    {"MillionShortLines", {}, {"", "\xB0\xA1\n", kMillion, ""},
     {"", "\x1C&\x30\x21\x1C.\n", kMillion, ""}},
    {"MillionEmptyLines", {}, {"", "\n", kMillion, ""}, {"", "\n", kMillion, ""}},
    {"LongHexLine", {"-fm", "1"}, {".h", "1B40", kMillion, "\n"}, {"", "\x1B@", kMillion, ""}},
    {"LongRawLine", {"-fm", "1"}, {"\\", "\x1B", k64MiB, "\n"}, {"", "\x1B", k64MiB, "\n"}},
};

class LargeInputTest : public ::testing::TestWithParam<LargeInput> {};

TEST_P(LargeInputTest, ConvertedExactly) {
  const LargeInput& c = GetParam();
  for (const int copies : {1, 2}) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-cp", std::to_string(copies)});
    const auto r = tests::run({.args = args, .input = c.input.make()});
    EXPECT_EQ(r.status, 0) << copies;
    EXPECT_EQ(r.err, "") << copies;
    EXPECT_EQ(difference(job_of(c.body.make(), copies), r.out), "") << copies << " copies";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LargeInputTest, ::testing::ValuesIn(kLargeInputs),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kanaprint
