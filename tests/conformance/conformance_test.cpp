// SPDX-License-Identifier: Apache-2.0
// The filter end to end: for each case a command line and input bytes go
// into the built executable, and its standard output, standard error, exit
// status and the files it writes are compared with the bytes the filter's
// rules give. Cases that the module tests already run through the
// executable are not repeated here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/conformance/reference.h"
#include "tests/setup/set_up_cases.h"
#include "tests/support/job_bytes.h"
#include "tests/support/process.h"

namespace kanaprint {
namespace {

using tests::default_prologue;
using tests::hex;
using tests::unhex;

const std::string kJobEnd = unhex("0C 1B 40");  // the one copy's form feed, ESC @ initialise printer

std::string shown(const std::vector<std::string>& args) {
  std::string s = "kanaprint";
  for (const auto& w : args) s += " '" + w + "'";
  return s;
}

// ---------------------------------------------------------------------------
// The set-up sequence: the commands before the tab stops of each command line
// of the set-up table, for a job with an empty input. The canonical command
// line of the independent reading of the same words must give them too, as
// it is the oracle of the randomised test. Cases that change the settings
// beyond any command line are tests/setup/prologue_test.cpp's alone.

std::vector<tests::SetUpCase> command_line_cases() {
  std::vector<tests::SetUpCase> cases;
  for (const tests::SetUpCase& c : tests::set_up_cases())
    if (c.change == nullptr) cases.push_back(c);
  return cases;
}

class SetUpTest : public ::testing::TestWithParam<tests::SetUpCase> {};

TEST_P(SetUpTest, BeginsTheJob) {
  const tests::SetUpCase& c = GetParam();
  const std::string want = unhex(c.head) + tests::tab_stops();
  const auto r = tests::run({.args = c.args});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(hex(r.out), hex(want + kJobEnd)) << shown(c.args);
  const auto canonical =
      tests::run({.args = reference::canonical_command_line(reference::parse(c.args))});
  EXPECT_EQ(hex(canonical.out), hex(want + kJobEnd)) << "the reference reading";
}

INSTANTIATE_TEST_SUITE_P(Table, SetUpTest, ::testing::ValuesIn(command_line_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------------------
// The job around the body: streams that fail, and which word names a file.

struct JobCase {
  const char* name;
  std::vector<std::string> args;
  const char* stdout_path;  // "": captured
  std::string out;
  const char* err;
  int status;
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

// Reading a process's own memory from offset 0 fails with EIO.
const JobCase kJobCases[] = {
    {"NoCopiesStillReadsTheInput", {"-cp", "0", "-in", "/proc/self/mem"}, "",
     default_prologue() + unhex("1B 40"), "kanaprint: Input/output error\n", 5},
    {"ReadThenWriteFailureBothReported", {"-in", "/proc/self/mem"}, "/dev/full", "",
     "kanaprint: Input/output error\nkanaprint: No space left on device\n", 28},
    {"OutputPathOnAFullDevice", {"-out", "/dev/full"}, "", "",
     "kanaprint: No space left on device\n", 28},
    {"OutputPathOnAFullDeviceNoCopies", {"-out", "/dev/full", "-cp", "0", "-np", "1"}, "", "",
     "kanaprint: No space left on device\n", 28},
};

class JobTest : public ::testing::TestWithParam<JobCase> {};

TEST_P(JobTest, ReportsAndFrames) {
  const JobCase& c = GetParam();
  const auto r = tests::run({.args = c.args, .input = "A\n", .stdout_path = c.stdout_path});
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(hex(r.out), hex(c.out));
}

INSTANTIATE_TEST_SUITE_P(Table, JobTest, ::testing::ValuesIn(kJobCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// No word stands for the standard streams: - after -in names a file.
TEST(Job, DashAfterInNamesAFile) {
  tests::TempDir dir;
  if (tests::file_exists("-")) GTEST_SKIP() << "a file called - is in the working folder";
  const auto r = tests::run({.args = {"-in", "-", "-out", dir.path("job.prn")}, .input = "A\n"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "can't open file : -\n");
  EXPECT_FALSE(tests::file_exists(dir.path("job.prn")));
}

// ---------------------------------------------------------------------------
// Real Japanese text, encoded by iconv, through each -fc.


// The body of a job of one copy: the output less the set-up sequence and
// the job end.
std::string body_of(const std::vector<std::string>& args, const std::string& input) {
  const auto r = tests::run({.args = args, .input = input});
  EXPECT_EQ(r.status, 0);
  const std::string head = default_prologue();
  if (r.out.size() < head.size() + kJobEnd.size() || r.out.compare(0, head.size(), head) != 0 ||
      r.out.compare(r.out.size() - kJobEnd.size(), kJobEnd.size(), kJobEnd) != 0) {
    ADD_FAILURE() << "not a framed job: " << hex(r.out);
    return {};
  }
  return r.out.substr(head.size(), r.out.size() - head.size() - kJobEnd.size());
}

std::size_t line_feeds(const std::string& s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

// Text that ISO-2022-JP carries (no half-width katakana); the last line has
// no line feed.
const char kPlainText[] =
    "吾輩は猫である。名前はまだ無い。\n"
    "どこで生れたかとんと見当がつかぬ。\n"
    "\n"
    "ＡＢＣ　全角の英数字１２３と ASCII 123\n"
    "カタカナとひらがな、記号「」（）・〒\n"
    "\t字下げの後の行\n"
    "最後の行は改行で終わらない";

TEST(RealText, OneBodyInEveryEncodingThatReadsBack) {
  const std::string text = kPlainText;
  const std::string euc = body_of({"-fc", "0"}, tests::iconv_convert("EUC-JP", "UTF-8", text));
  const std::string sjis = body_of({"-fc", "1"}, tests::iconv_convert("SHIFT_JIS", "UTF-8", text));
  const std::string jis = body_of({"-fc", "2"}, tests::iconv_convert("ISO-2022-JP", "UTF-8", text));
  EXPECT_EQ(hex(sjis), hex(euc));
  EXPECT_EQ(hex(jis), hex(euc));
  EXPECT_EQ(line_feeds(euc), line_feeds(text));
  EXPECT_EQ(tests::iconv_convert("UTF-8", "EUC-JP", tests::body_to_euc(euc)), text);
}

// With half-width katakana: EUC-JP and JIS designate them and so frame them
// with FS .; Shift_JIS keeps them as single bytes without a designation.
// Every other line is the same in all three, and each body reads back.
TEST(RealText, SampleWithHalfWidthKatakana) {
  const std::string text = tests::read_file(tests::examples_path() + "/sample.utf8.txt");
  ASSERT_FALSE(text.empty());
  const std::string euc = body_of({"-fc", "0"}, tests::iconv_convert("EUC-JP", "UTF-8", text));
  const std::string sjis = body_of({"-fc", "1"}, tests::iconv_convert("SHIFT_JIS", "UTF-8", text));
  const std::string jis = body_of({"-fc", "2"}, tests::iconv_convert("ISO-2022-JP-3", "UTF-8", text));
  EXPECT_EQ(hex(jis), hex(euc));
  EXPECT_EQ(tests::euc_sjis_difference(text, euc, sjis), "");
  EXPECT_EQ(tests::iconv_convert("UTF-8", "EUC-JP", tests::body_to_euc(euc)), text);
  EXPECT_EQ(tests::iconv_convert("UTF-8", "EUC-JP", tests::body_to_euc(sjis)), text);
}

// ---------------------------------------------------------------------------
// Inputs beyond any buffer, and any bytes at all.

TEST(BadInput, LongLinesAreHeldWhole) {
  std::string kanji, kanji_body = "\x1C\x26";
  for (int i = 0; i < 200000; ++i) kanji += "\xB0\xA1", kanji_body += "\x30\x21";
  kanji += "\n";
  kanji_body += "\x1C\x2E\n";
  for (const char* copies : {"1", "2"}) {
    const auto r = tests::run({.args = {"-cp", copies, "-np", "1"}, .input = kanji});
    const std::string bodies = copies[0] == '1' ? kanji_body : kanji_body + kanji_body;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == default_prologue() + bodies + unhex("1B 40")) << copies << " copies";
  }
  const auto hex_line = tests::run({.args = {"-fm", "1"}, .input = ".h" + std::string(300000, 'a') + "\n"});
  EXPECT_TRUE(hex_line.out == default_prologue() + std::string(150000, '\xAA') + kJobEnd);
}

// Random bytes weighted to the ones with a meaning (lead bytes, single
// shifts, ESC and designation letters, line feeds, hex and raw starts):
// the job is framed, the status 0, and no line feed of a text line is lost.
TEST(BadInput, AnyBytesGiveAFramedJob) {
  const std::uint8_t interesting[] = {0x0A, 0x0A, 0x1B, 0x24, 0x28, 0x26, 0x40, 0x42, 0x4A, 0x49,
                                      0x8E, 0x8F, 0x88, 0x9F, 0xB0, 0xA1, 0xE0, 0xFF, 0x00, 0x2E,
                                      0x68, 0x5C, 0x31, 0x0D};
  std::mt19937 random(20240601);
  for (const char* code : {"0", "1", "2"}) {
    std::string input;
    for (int i = 0; i < 200000; ++i) {
      const auto pick = random();
      input += static_cast<char>(pick % 4 == 0 ? (pick >> 8) & 0xFF
                                               : interesting[(pick >> 8) % std::size(interesting)]);
    }
    const auto r = tests::run({.args = {"-fc", code}, .input = input});
    EXPECT_EQ(r.status, 0) << code;
    EXPECT_EQ(r.err, "") << code;
    const std::string head = default_prologue();
    ASSERT_GE(r.out.size(), head.size() + kJobEnd.size()) << code;
    EXPECT_EQ(hex(r.out.substr(0, head.size())), hex(head)) << code;
    EXPECT_EQ(hex(r.out.substr(r.out.size() - kJobEnd.size())), hex(kJobEnd)) << code;
    EXPECT_GE(line_feeds(r.out.substr(head.size())), line_feeds(input)) << code;
  }
}

}  // namespace
}  // namespace kanaprint
