// SPDX-License-Identifier: Apache-2.0
// The job as a whole, through the built executable: the bytes on standard
// output or in the output file, the messages and the exit status.
#include "driver/job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "base/ring_reader.h"
#include "tests/support/in_memory.h"
#include "tests/support/process.h"

namespace kanaprint {
namespace {

using tests::default_prologue;
using tests::hex;
using tests::Run;
using tests::TempDir;
using tests::unhex;

const std::string kReset = unhex("1B 40");
const std::string kFormFeed = "\x0C";

struct CopiesCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string body;  // what follows the set-up sequence
};

void PrintTo(const CopiesCase& c, std::ostream* os) { *os << c.name; }

const std::string kKanjiLine = unhex("41 B0 A1 0A");
const std::string kKanjiBody = unhex("41 1C 26 30 21 1C 2E 0A");

const CopiesCase kCopies[] = {
    {"EmptyInput", {}, "", kFormFeed + kReset},
    {"OneCopy", {}, kKanjiLine, kKanjiBody + kFormFeed + kReset},
    {"ThreeCopies", {"-cp", "3"}, kKanjiLine,
     kKanjiBody + kFormFeed + kKanjiBody + kFormFeed + kKanjiBody + kFormFeed + kReset},
    {"ThreeCopiesNoFormFeed", {"-cp", "3", "-np", "1"}, kKanjiLine,
     kKanjiBody + kKanjiBody + kKanjiBody + kReset},
    {"NoCopies", {"-cp", "0"}, kKanjiLine, kReset},
    {"NegativeCopies", {"-cp", "-2"}, kKanjiLine, kReset},
    {"OneCopyNoFormFeed", {"-np", "1"}, kKanjiLine, kKanjiBody + kReset},
    {"ShiftJis", {"-fc", "1"}, unhex("88 9F 0A"), unhex("1C 26 30 21 1C 2E 0A") + kFormFeed + kReset},
    {"Jis", {"--x", "-fc", "2"}, unhex("1B 24 42 30 21 1B 28 42 0A"),
     unhex("1C 26 30 21 1C 2E 0A") + kFormFeed + kReset},
    {"HexLines", {"-fm", "1"}, ".h1B40\n", kReset + kFormFeed + kReset},
    {"HugeCopyCountOfNothing", {"-cp", "2000000000", "-np", "1"}, "", kReset},  // no time spent
    {"LastLineWithoutLineFeed", {"-cp", "2"}, "AB", "AB" + kFormFeed + "AB" + kFormFeed + kReset},
};

class CopiesTest : public ::testing::TestWithParam<CopiesCase> {};

TEST_P(CopiesTest, WritesSetUpBodyCopiesAndReset) {
  const CopiesCase& c = GetParam();
  const auto r = tests::run({.args = c.args, .input = c.input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(hex(r.out), hex(default_prologue() + c.body));
}

INSTANTIATE_TEST_SUITE_P(Table, CopiesTest, ::testing::ValuesIn(kCopies),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Job, SampleFromInputFileToOutputFile) {
  TempDir dir;
  const std::string in = tests::examples_path() + "/sample.euc-jp.txt";
  const auto piped = tests::run({.stdin_path = in});
  const auto r = tests::run({.args = {"-in", in, "-out", dir.path("job.prn")}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(hex(tests::read_file(dir.path("job.prn"))), hex(piped.out));
  EXPECT_GT(piped.out.size(), default_prologue().size() + 100);
}

// The input is opened first: when it cannot be, the output is never touched.
TEST(Job, MissingInputLeavesOutputAlone) {
  TempDir dir;
  const auto r = tests::run({.args = {"-out", dir.path("out.prn"), "-in", dir.path("missing")}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "can't open file : " + dir.path("missing") + "\n");
  EXPECT_FALSE(tests::file_exists(dir.path("out.prn")));
}

TEST(Job, DirectoryAsInputCannotBeOpened) {
  TempDir dir;
  tests::write_file(dir.path("out.prn"), "keep");
  const auto r = tests::run({.args = {"-in", dir.dir(), "-out", dir.path("out.prn")}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "can't open file : " + dir.dir() + "\n");
  EXPECT_EQ(tests::read_file(dir.path("out.prn")), "keep");
}

TEST(Job, OutputThatCannotBeOpened) {
  TempDir dir;
  tests::write_file(dir.path("file"), "");
  const std::string path = dir.path("file") + "/out.prn";  // below a plain file: fails for root too
  const auto r = tests::run({.args = {"-out", path}, .input = "A\n"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "can't open file : " + path + "\n");
}

TEST(Job, WriteFailureIsReportedWithItsNumber) {
  const auto r = tests::run({.input = "A\n", .stdout_path = "/dev/full"});
  EXPECT_EQ(r.status, 28);
  EXPECT_EQ(r.err, "kanaprint: No space left on device\n");
}

TEST(Job, WriteFailureNamesTheProgramAsCalled) {
  const auto named = tests::run({.stdout_path = "/dev/full", .argv0 = "/opt/bin/kp"});
  EXPECT_EQ(named.err, "kp: No space left on device\n");
  const auto unnamed = tests::run({.stdout_path = "/dev/full", .no_argv0 = true});
  EXPECT_EQ(unnamed.status, 28);
  EXPECT_EQ(unnamed.err, "No space left on device\n");
}

TEST(Job, NoArgumentVectorRunsAsUsual) {
  const auto r = tests::run({.input = kKanjiLine, .no_argv0 = true});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(hex(r.out), hex(default_prologue() + kKanjiBody + kFormFeed + kReset));
}

TEST(Job, ClosedStandardOutputIsAWriteFailure) {
  const auto r = tests::run({.input = "A\n", .close_stdout = true});
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.err, "kanaprint: Bad file descriptor\n");
}

TEST(Job, ReadFailureIsReportedAfterTheJob) {
  // A process reading its own memory from offset 0 fails with EIO.
  const auto r = tests::run({.args = {"-in", "/proc/self/mem"}});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "kanaprint: Input/output error\n");
  EXPECT_EQ(hex(r.out), hex(default_prologue() + kFormFeed + kReset));
}

// A regular file is read beside the conversion, in a ring of buffers: the
// output is the same as for the same bytes through a pipe, whether the file
// is empty, fills the ring exactly or goes round it several times, with
// kanji and JIS escape sequences across the buffers' edges.
TEST(Job, RegularFilePrintsAsAPipe) {
  constexpr std::size_t kRing = kReadRing.buffers * kReadRing.buffer_size;
  // Lines of ASCII and two-byte kanji of odd lengths, so that pairs and
  // escape sequences fall across every buffer's edge in turn.
  const auto text_of = [](std::size_t size, bool jis) {
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size) {
      state = state * 1103515245 + 12345;
      const unsigned kanji = state >> 28;
      if (jis) text += "\x1B$B";
      for (unsigned i = 0; i < kanji; ++i) {
        const auto row = static_cast<char>((jis ? 0x30 : 0xB0) + (state >> (8 + i) & 7));
        text += row;
        text += static_cast<char>(jis ? 0x21 + i : 0xA1 + i);
      }
      if (jis) text += "\x1B(B";
      text += std::string((state >> 16) % 53, 'a') + "\n";
    }
    text.resize(size);
    return text;
  };
  TempDir dir;
  const std::string file = dir.path("in");
  for (const bool jis : {false, true}) {
    for (const std::size_t size : {std::size_t{0}, kReadRing.buffer_size, kRing, kRing + 1, 5 * kRing + 777}) {
      SCOPED_TRACE(testing::Message() << (jis ? "JIS " : "EUC-JP ") << size);
      const std::string text = text_of(size, jis);
      tests::write_file(file, text);
      const std::vector<std::string> args = {"-fc", jis ? "2" : "0"};
      const auto piped = tests::run({.args = args, .input = text});
      const auto read = tests::run({.args = args, .stdin_path = file});
      EXPECT_EQ(read.status, 0);
      EXPECT_EQ(read.err, "");
      ASSERT_EQ(read.out.size(), piped.out.size());
      EXPECT_TRUE(read.out == piped.out);
    }
  }
}

// An output that is the file being read is refused before it is opened:
// the file keeps its text, nothing is written anywhere, and the status is
// 1. In the words of a case, "@" is a fresh folder that holds the file f
// (the text "A\n"), a hard link g and a symbolic link l to it, and h, another
// file with the same text.
struct SameFileCase {
  const char* name;
  std::vector<std::string> args;
  const char* stdin_path;   // "": a pipe with no text
  const char* stdout_path;  // "": captured
  const char* argv0;        // "": the executable's path
  const char* err;          // "": the job runs
};

void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }

const SameFileCase kSameFile[] = {
    {"SamePath", {"-in", "@/f", "-out", "@/f"}, "", "", "",
     "kanaprint: @/f: input file is output file\n"},
    {"AnotherPathToIt", {"-in", "@/f", "-out", "@/./f"}, "", "", "",
     "kanaprint: @/./f: input file is output file\n"},
    {"HardLink", {"-in", "@/g", "-out", "@/f"}, "", "", "",
     "kanaprint: @/f: input file is output file\n"},
    {"SymbolicLink", {"-in", "@/f", "-out", "@/l"}, "", "", "",
     "kanaprint: @/l: input file is output file\n"},
    {"StandardInputFromTheOutput", {"-cp", "2", "-out", "@/f"}, "@/f", "", "",
     "kanaprint: @/f: input file is output file\n"},
    {"NoProgramName", {"-in", "@/f", "-out", "@/f"}, "", "", "bin/",  // the name after the '/'
     "@/f: input file is output file\n"},
    // Standard output is the input file: no path to name.
    {"StandardOutputIsTheInputPath", {"-in", "@/f"}, "", "@/f", "",
     "kanaprint: input file is output file\n"},
    {"StandardStreamsOnOneFile", {}, "@/f", "@/l", "", "kanaprint: input file is output file\n"},
    {"StandardStreamsNoProgramName", {}, "@/f", "@/f", "bin/", "input file is output file\n"},
    // Not the same file.
    {"SameTextInAnotherFile", {"-in", "@/f", "-out", "@/h"}, "", "", "", ""},
    {"DevNullForBoth", {"-in", "/dev/null", "-out", "/dev/null"}, "", "", "", ""},
    {"StandardStreamsOnDevNull", {}, "/dev/null", "/dev/null", "", ""},
    {"PipesForBoth", {}, "", "", "", ""},
};

std::string in_folder(const std::string& text, const TempDir& dir) {
  std::string s;
  for (const char c : text) s += c == '@' ? dir.dir() : std::string(1, c);
  return s;
}

class SameFileTest : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFileTest, OutputOverTheInputIsRefused) {
  const SameFileCase& c = GetParam();
  TempDir dir;
  const std::string f = dir.path("f");
  tests::write_file(f, "A\n");
  tests::write_file(dir.path("h"), "A\n");
  ASSERT_EQ(link(f.c_str(), dir.path("g").c_str()), 0);
  ASSERT_EQ(symlink(f.c_str(), dir.path("l").c_str()), 0);
  tests::Run run{.stdin_path = in_folder(c.stdin_path, dir),
                   .stdout_path = in_folder(c.stdout_path, dir),
                   .argv0 = c.argv0};
  for (const std::string& word : c.args) run.args.push_back(in_folder(word, dir));
  const auto r = tests::run(run);
  EXPECT_EQ(hex(tests::read_file(f)), hex("A\n"));
  if (*c.err == '\0') {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    return;
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, in_folder(c.err, dir));
  EXPECT_EQ(hex(r.out), "");
}

INSTANTIATE_TEST_SUITE_P(Table, SameFileTest, ::testing::ValuesIn(kSameFile),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// With no copies the input is still read to its end.
TEST(Job, NoCopiesStillReadsTheInput) {
  std::string text(100000, 'A');
  text += "\n";
  const tests::MemoryIn in(tests::bytes_of(text));
  std::string bytes;
  PrinterOut out(tests::append_to(bytes));
  const tests::Argv args({"-cp", "0"});
  EXPECT_EQ(run_job(args.argc(), args.argv(), {in.get(), out, stderr}), 0);
  EXPECT_EQ(std::fgetc(in.get()), EOF);
  EXPECT_TRUE(std::feof(in.get()));
  EXPECT_EQ(hex(bytes), hex(default_prologue() + kReset));
}

// Commands fed between text go out as they are, in their place in every
// copy, whether the copy is streamed or held.
TEST(Job, CommandsBetweenTextInEveryCopy) {
  const std::string commands = "\x1C\x32\x77\x21" + std::string(72, '\x0A');  // FS 2: data of line feeds
  for (const int copies : {1, 2}) {
    std::string bytes;
    PrinterOut out(tests::append_to(bytes));
    JobSettings settings;
    settings.copies = copies;
    PrintJob job(settings, out, "kanaprint", stderr);
    job.start();
    EXPECT_TRUE(job.feed(tests::bytes_of("A\n")));
    EXPECT_TRUE(job.feed_commands(tests::bytes_of(commands)));
    EXPECT_TRUE(job.feed(tests::bytes_of("\xB0\xA1\n")));
    EXPECT_EQ(job.finish(), 0);
    std::string copy = "A\n" + commands + "\x1C\x26\x30\x21\x1C\x2E\n\x0C";  // FS & 亜 FS .
    std::string want = default_prologue();
    for (int i = 0; i < copies; ++i) want += copy;
    EXPECT_EQ(hex(bytes), hex(want + kReset)) << copies << " copies";
  }
}

// A large piece of text has its middle lines converted on a thread of its
// own beside the lines before them: the job prints what it prints for the
// same text fed in small pieces, which it converts alone. The lines are
// drawn from tokens of every kind, so that some middles begin at a line's
// start and some inside what a line leaves open (a JIS katakana run, a
// lead byte, an ESC sequence), in each kanji code, with hex and raw lines,
// streamed for one copy and held for two and three. A held body whose
// output fails in its second copy keeps a beginning of the job.
TEST(Job, MiddleLinesConvertedBesideTheRest) {
  const std::vector<std::string> tokens = {
      "abc ", "\xB0\xA1\xC4\xEA", "\x88\x9F", "\x8E\xB1", "\x8F\xB0\xA1", "\x1B$B0!", "\x1B(B",
      "\x1B(I", "\x1B(J", "\x1B", "\xB0", "\x8E", "\x80\xA0\xFF", "\n", "\n", "\n.h1b40\n", "\n\\raw\n"};
  std::string text;
  std::uint32_t state = 2024;
  while (text.size() < 3 * kReadRing.buffer_size + 777) {
    state = state * 1103515245 + 12345;
    text += tokens[(state >> 16) % tokens.size()];
  }
  // The bytes a sink takes before it fails with ENOSPC.
  struct Sink {
    std::string bytes;
    std::size_t room;
  };
  const auto take = [](void* context, std::span<const std::uint8_t> bytes) {
    auto& sink = *static_cast<Sink*>(context);
    if (bytes.size() > sink.room - sink.bytes.size()) return ENOSPC;
    sink.bytes.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 0;
  };
  const auto print = [&](const JobSettings& s, std::size_t piece, std::size_t room, int status) {
    JobSettings settings = s;
    Sink sink{"", room};
    PrinterOut out(ByteSink{take, &sink});
    tests::MemoryStream err;
    PrintJob job(settings, out, "kanaprint", err.get());
    job.start();
    for (std::size_t at = 0; at < text.size(); at += piece)
      EXPECT_TRUE(job.feed(tests::bytes_of(text.substr(at, piece))));
    EXPECT_EQ(job.finish(), status);
    EXPECT_EQ(err.text(), status == 0 ? "" : "kanaprint: No space left on device\n");
    return sink.bytes;
  };
  for (const int code : {kEucJp, kShiftJis, kJis}) {
    for (const int mode : {0, 1}) {
      for (const int copies : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "code " << code << ", mode " << mode << ", copies " << copies);
        JobSettings settings;
        settings.kanji_code = code;
        settings.filter_mode = mode;
        settings.copies = copies;
        const std::string whole = print(settings, text.size(), SIZE_MAX, 0);
        const std::string small = print(settings, 4096, SIZE_MAX, 0);
        ASSERT_EQ(whole.size(), small.size());
        EXPECT_TRUE(whole == small);
        if (copies != 2) continue;
        const std::string cut = print(settings, text.size(), whole.size() * 3 / 4, ENOSPC);
        EXPECT_GT(cut.size(), whole.size() / 2);
        EXPECT_TRUE(cut == whole.substr(0, cut.size()));
      }
    }
  }
}

}  // namespace
}  // namespace kanaprint
