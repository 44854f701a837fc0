// SPDX-License-Identifier: Apache-2.0
// The CUPS filter: the job's options and the PPD's defaults as settings, and
// runs of the built texttokanaprint: the same bytes as kanaprint gives for
// the same settings on the EUC-JP text, the messages and the exit status.
#include "cups/cups_filter.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/ring_reader.h"
#include "setup/prologue.h"
#include "tests/cups/filter_properties.h"
#include "tests/support/in_memory.h"
#include "tests/support/kept_inputs.h"
#include "tests/support/process.h"

namespace kanaprint {
namespace {

using tests::hex;
using tests::Run;
using tests::TempDir;

constexpr const char* kPpd = KANAPRINT_PPD;
const std::string kFilter = TEXTTOKANAPRINT;

// What a run of apply_options gave.
struct Applied {
  FilterJob job;
  std::string warnings;
};

Applied apply(const char* options, const char* ppd) {
  Applied a;
  std::FILE* err = std::tmpfile();
  apply_options(options, ppd, a.job, err);
  std::rewind(err);
  char line[512];
  while (std::fgets(line, sizeof line, err) != nullptr) a.warnings += line;
  std::fclose(err);
  return a;
}

struct OptionCase {
  const char* name;
  const char* options;
  bool ppd;
  const char* paper;
  int cpi;
  int lpi;
  int kanji_font;
  bool page_length;
  double margin_left, margin_right;  // mm
  std::optional<text::Encoding> encoding;
  const char* warning;  // the start of the first warning; "" for none
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

constexpr std::optional<text::Encoding> kAuto;
constexpr auto kSjis = text::Encoding::kShiftJis;
constexpr auto kUtf8 = text::Encoding::kUtf8;

const OptionCase kOptionCases[] = {
    {"NoPpdNoOptionsKeepsTheDefaults", "", false, "A4", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"PpdDefaults", "", true, "A4", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"EveryOption", "PageSize=B5 cpi=12 lpi=8 KanjiFont=Gothic PageLength=True KanjiCode=SJIS", true,
     "B5", 12, 8, 1, true, 5, 5, kSjis, ""},
    {"EveryOptionWithoutPpd", "PageSize=Legal cpi=15 lpi=6 KanjiFont=mincho PageLength=False KanjiCode=utf8",
     false, "LG", 15, 6, 0, false, 5, 5, kUtf8, ""},
    {"KanjiCodeByItsUsualNames", "KanjiCode=shift_jis", true, "A4", 10, 6, 0, false, 5, 5, kSjis, ""},
    {"KanjiCodeEucJp", "KanjiCode=eucJP", true, "A4", 10, 6, 0, false, 5, 5, text::Encoding::kEucJp, ""},
    {"KanjiCodeIso2022Jp", "KanjiCode=iso-2022-jp", true, "A4", 10, 6, 0, false, 5, 5, text::Encoding::kJis, ""},
    {"KanjiCodeUtf8WithItsDash", "KanjiCode=UTF-8", true, "A4", 10, 6, 0, false, 5, 5, kUtf8, ""},
    {"KanjiCodeCp932", "KanjiCode=cp932", true, "A4", 10, 6, 0, false, 5, 5, kSjis, ""},
    {"MediaMarksThePageSize", "media=iso_a5_148x210mm", true, "A5", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"MediaByItsPpdName", "media=Letter", true, "LT", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"MediaWithoutPpd", "media=na_legal_8.5x14in", false, "LG", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"MediaListOfWords", "media=Tray1,B4", false, "B4", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"PageSizeWinsOverMedia", "media=A5 PageSize=A3", true, "A3", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"PaperSymbolAsPageSize", "PageSize=hlt", true, "HLT", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"APlusThree", "PageSize=329x483mm", true, "A3+", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"EnvelopeSize", "PageSize=EnvDL", false, "DL", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"BarePageLengthIsTrue", "PageLength", true, "A4", 10, 6, 0, true, 5, 5, kAuto, ""},
    {"PageLengthYes", "PageLength=yes", true, "A4", 10, 6, 0, true, 5, 5, kAuto, ""},
    {"NoPageLength", "noPageLength", false, "A4", 10, 6, 0, false, 5, 5, kAuto, ""},
    {"MarginsInPoints", "page-left=36 page-right=72", true, "A4", 10, 6, 0, false, 12.7, 25.4, kAuto, ""},
    {"PortraitAndOneUpAskNothing", "orientation-requested=3 number-up=1 wrap=true", true, "A4", 10, 6, 0, false, 5,
     5, kAuto, ""},
    {"UnknownPitchKeepsThePpdDefault", "cpi=17", true, "A4", 10, 6, 0, false, 5, 5, kAuto,
     "WARNING: Ignoring the unknown value \"17\" of cpi"},
    {"UnknownPaper", "PageSize=Custom.100x200", true, "A4", 10, 6, 0, false, 5, 5, kAuto,
     "WARNING: Ignoring the unknown paper size \"Custom.100x200\""},
    {"UnknownKanjiCode", "KanjiCode=Big5", true, "A4", 10, 6, 0, false, 5, 5, kAuto, "WARNING: Ignoring"},
    {"NegativeMargin", "page-left=-1", true, "A4", 10, 6, 0, false, 5, 5, kAuto,
     "WARNING: Ignoring the bad value \"-1\" of page-left"},
    {"HugeMargin", "page-left=1e9", true, "A4", 10, 6, 0, false, 5, 5, kAuto, "WARNING: Ignoring"},
    {"Landscape", "landscape", true, "A4", 10, 6, 0, false, 5, 5, kAuto,
     "WARNING: The printer cannot honour landscape=true; it is ignored"},
    {"TwoUp", "number-up=2", true, "A4", 10, 6, 0, false, 5, 5, kAuto,
     "WARNING: The printer cannot honour number-up=2; it is ignored"},
    {"ValueWithALineEndIsEscaped", "cpi='1\nCRIT: x'", true, "A4", 10, 6, 0, false, 5, 5, kAuto,
     "WARNING: Ignoring the unknown value \"1\\x0ACRIT: x\" of cpi\n"},
};

class OptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionsTest, GiveTheSettings) {
  const OptionCase& c = GetParam();
  const Applied a = apply(c.options, c.ppd ? kPpd : nullptr);
  const text::TextSettings& s = a.job.settings;
  EXPECT_STREQ(s.paper, c.paper);
  EXPECT_EQ(s.cpi, c.cpi);
  EXPECT_EQ(s.lpi, c.lpi);
  EXPECT_EQ(s.kanji_typeface, c.kanji_font);
  EXPECT_EQ(s.page_length, c.page_length);
  EXPECT_NEAR(s.margin_left, c.margin_left, 1e-9);
  EXPECT_NEAR(s.margin_right, c.margin_right, 1e-9);
  EXPECT_EQ(s.encoding, c.encoding);
  if (*c.warning == '\0')
    EXPECT_EQ(a.warnings, "");
  else
    EXPECT_EQ(a.warnings.rfind(c.warning, 0), 0u) << a.warnings;
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionsTest, ::testing::ValuesIn(kOptionCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Options, UnreadablePpdIsReportedAndTheJobsOptionsCount) {
  const Applied a = apply("PageSize=B5", "/nonexistent/kanaprint.ppd");
  EXPECT_STREQ(a.job.settings.paper, "B5");
  EXPECT_EQ(a.warnings.rfind("WARNING: Unable to open the PPD file", 0), 0u) << a.warnings;
}

// The margin commands of the set-up sequence for the given options: the
// parameters of ESC l and ESC Q.
std::pair<int, int> margin_columns(const std::string& options) {
  FilterJob job;
  std::FILE* err = std::tmpfile();
  apply_options(options.c_str(), nullptr, job, err);
  std::fclose(err);
  std::string bytes;
  PrinterOut out(tests::append_to(bytes));
  JobSettings settings = text::job_settings_of(job.settings);
  write_prologue(settings, out);
  out.close();
  const std::size_t l = bytes.find("\x1B\x6C");
  const std::size_t q = bytes.find("\x1B\x51");
  if (l == std::string::npos || q == std::string::npos) return {-1, -1};
  return {static_cast<std::uint8_t>(bytes[l + 2]), static_cast<std::uint8_t>(bytes[q + 2])};
}

// A margin of a whole number of points is the whole number of columns it
// covers at each pitch: points * cpi / 72, rounded down, exactly.
TEST(Options, MarginPointsGiveWholeColumns) {
  for (const int cpi : {10, 12, 15}) {
    for (int points = 0; points <= 1440; ++points) {
      const auto [left, right] =
          margin_columns("cpi=" + std::to_string(cpi) + " page-left=" + std::to_string(points) +
                         " PageSize=Letter page-right=" + std::to_string(points));
      const int want_left = std::min(points * cpi / 72, 255);
      ASSERT_EQ(left, want_left) << cpi << " cpi, " << points << " points";
      // The right margin column: the Letter width (612 points) less the margin.
      const int want_right = std::clamp((612 - points) * cpi / 72, 1, 255);
      ASSERT_EQ(right, std::max(want_right, want_left)) << cpi << " cpi, " << points << " points";
    }
  }
}

std::string sample(const char* name) { return tests::read_file(tests::examples_path() + "/" + name); }

// kanaprint on the EUC-JP sample with `args`.
std::string kanaprint_bytes(const std::vector<std::string>& args) {
  const auto r = tests::run({.args = args, .input = sample("sample.euc-jp.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// texttokanaprint with the PPD, argv[4] `copies` and argv[5] `options`.
tests::Result filter(const std::string& copies, const std::string& options, const std::string& file,
                       const std::string& input = "") {
  std::vector<std::string> args = {"7", "user", "title", copies, options};
  if (!file.empty()) args.push_back(file);
  return tests::run({.args = args, .input = input, .argv0 = "kanji", .program = kFilter});
}

class WithPpd : public ::testing::Test {
 protected:
  void SetUp() override { setenv("PPD", kPpd, 1); }
  void TearDown() override { unsetenv("PPD"); }
};

struct SameBytesCase {
  const char* name;
  const char* copies;
  const char* options;
  std::vector<std::string> kanaprint;  // the same settings for kanaprint
};

void PrintTo(const SameBytesCase& c, std::ostream* os) { *os << c.name; }

const SameBytesCase kSameBytes[] = {
    {"Defaults", "1", "", {"-ls", "12.000001"}},  // lpi 6 is 60/360 inch
    {"TwoCopiesOnB5", "2", "PageSize=B5", {"-ps", "B5", "-cp", "2", "-ls", "12.000001"}},
    {"PitchSpacingTypefacePageLength", "3",
     "media=Letter cpi=15 lpi=8 KanjiFont=Gothic PageLength=True",
     {"-ps", "LT", "-fs", "4.8", "10", "-ls", "9", "-fk", "1", "-sp", "1", "-cp", "3"}},
    {"TwelvePitchOnA3", "1", "PageSize=A3 cpi=12", {"-ps", "A3", "-fs", "6", "10", "-ls", "12.000001"}},
    {"Margins", "2", "page-left=360 page-right=360 PageSize=A4", {"-pm", "5", "14", "127", "127", "-cp", "2", "-ls", "12.000001"}},
};

class SameBytesTest : public WithPpd, public ::testing::WithParamInterface<SameBytesCase> {};

TEST_P(SameBytesTest, InEveryEncoding) {
  const SameBytesCase& c = GetParam();
  const std::string want = kanaprint_bytes(c.kanaprint);
  for (const char* file : {"sample.utf8.txt", "sample.euc-jp.txt", "sample.sjis.txt", "sample.jis.txt"}) {
    const auto r = filter(c.copies, c.options, tests::examples_path() + "/" + file);
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    EXPECT_EQ(hex(r.out), hex(want)) << file;
    EXPECT_NE(r.err.find("INFO: Printing "), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SameBytesTest, ::testing::ValuesIn(kSameBytes),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WithPpd, KanjiCodeOverridesTheDetection) {
  // The UTF-8 sample read as EUC-JP is printed as those bytes say: much of
  // it as geta marks, which the warning counts.
  const auto r = filter("1", "KanjiCode=EUC", tests::examples_path() + "/sample.utf8.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("INFO: Printing EUC-JP text\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" printed as the geta mark (U+FFFD)"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\x22\x2E"), std::string::npos);
}

TEST_F(WithPpd, TextFromStandardInputWithoutAFile) {
  const auto r = filter("2", "PageSize=B5", "", sample("sample.sjis.txt"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hex(r.out), hex(kanaprint_bytes({"-ps", "B5", "-cp", "2", "-ls", "12.000001"})));
}

TEST_F(WithPpd, CharactersThePrinterLacksAreCountedInOneWarning) {
  // Without user-defined kanji, é has a stand-in; U+1F363 and an invalid
  // byte are one geta mark each; BEL is left out.
  const auto r = filter("1", "Gaiji=False", "", "\xC3\xA9\xF0\x9F\x8D\xA3\xFF\x07" "A\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hex(r.out), hex(tests::run({.args = {"-ls", "12.000001"}, .input = "e\xA2\xAE\xA2\xAE" "A\n"}).out));
  EXPECT_NE(r.err.find("WARNING: 1 characters printed as stand-ins (U+00E9), 2 printed as the geta mark "
                       "(U+1F363 U+FFFD), 1 control characters left out\n"),
            std::string::npos)
      << r.err;
}

TEST_F(WithPpd, LinesPerInchAreExact) {
  const auto six = filter("1", "lpi=6", "", "A\n");
  EXPECT_NE(six.out.find("\x1B\x2B\x3C"), std::string::npos) << hex(six.out);  // ESC + 60
  const auto eight = filter("1", "lpi=8", "", "A\n");
  EXPECT_NE(eight.out.find("\x1B\x2B\x2D"), std::string::npos) << hex(eight.out);  // ESC + 45
}

TEST_F(WithPpd, EachPageIsAnnouncedWithItsCopies) {
  std::string text;
  for (int line = 0; line < 100; ++line) text += "line\n";  // 66 lines a page on A4 at 6 lpi
  const auto r = filter("3", "", "", text + "\f");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.substr(0, 21), "PAGE: 1 3\nPAGE: 2 3\nI");
}

TEST_F(WithPpd, PageRangesLeaveOnlyTheChosenPages) {
  std::string text;
  for (int page = 1; page <= 5; ++page) text += "page " + std::to_string(page) + "\f";
  const auto r = filter("1", "page-ranges=2-3", "", text);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("page 1"), std::string::npos);
  EXPECT_NE(r.out.find("page 2\fpage 3\f\x1B\x40"), std::string::npos) << hex(r.out);
  EXPECT_EQ(r.err.substr(0, 20), "PAGE: 1 1\nPAGE: 2 1\n");
}

// Past the last page chosen the rest of a pipe is still read: the program
// that writes it is not cut off by a broken pipe, though the workers read
// the text ahead in chunks.
TEST_F(WithPpd, PageRangesReadAPipeToItsEnd) {
  const std::string sample_text = sample("sample.utf8.txt");
  std::string text;
  while (text.size() < (8u << 20)) text += sample_text;
  const auto r = filter("1", "page-ranges=1", "", text);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.input_written, text.size());
  EXPECT_EQ(r.err.substr(0, 11), "PAGE: 1 1\nI") << r.err.substr(0, 200);
}

// An empty print file, or one with nothing to print, prints nothing.
TEST_F(WithPpd, EmptyPrintFilePrintsNothing) {
  for (const char* text : {"", "\n\n\f", "\xEF\xBB\xBF"}) {
    const auto r = filter("1", "", "", text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("PAGE:"), std::string::npos) << r.err;
  }
  tests::TempDir dir;
  tests::write_file(dir.path("empty"), "");
  const auto r = filter("2", "", dir.path("empty"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

// A print file is read beside the conversion, in a ring of buffers: the
// bytes and messages are those of the same text through a pipe, whether it
// fits one buffer or goes round the ring several times with characters of
// every length across the buffers' edges.
TEST_F(WithPpd, PrintFileReadsAsAPipe) {
  const std::string sample_text = sample("sample.utf8.txt");
  constexpr std::size_t kRing = kTextReadRing.buffers * kTextReadRing.buffer_size;
  TempDir dir;
  const std::string file = dir.path("job");
  for (const std::size_t size : {kTextReadRing.buffer_size, 5 * kRing + 777}) {
    SCOPED_TRACE(size);
    std::string text;
    while (text.size() < size) text += sample_text.substr(text.size() % 7);
    text.resize(size);
    tests::write_file(file, text);
    const auto piped = filter("2", "", "", text);
    const auto read = filter("2", "", file);
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.err, piped.err);
    EXPECT_EQ(tests::difference(piped.out, read.out), "");
  }
}

TEST_F(WithPpd, TextThatIsNoTextIsRefused) {
  static const char kBinary[] = "a\0b\0\0\0\0\0\x01\x02";
  const auto r = filter("1", "", "", std::string(kBinary, sizeof kBinary - 1));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("ERROR: The print file is not text", 0), 0u) << r.err;
  // Named, it is printed all the same.
  EXPECT_EQ(filter("1", "KanjiCode=UTF-8", "", std::string("a\0b", 3)).status, 0);
}

TEST_F(WithPpd, Utf16WithAByteOrderMark) {
  const auto r = filter("1", "", "", std::string("\xFF\xFE\xE5\x65\x41\x00\x0A\x00", 8));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hex(r.out), hex(tests::run({.args = {"-ls", "12.000001"}, .input = "\xC6\xFC" "A\n"}).out));
}

TEST(Options, PpdThatIsNoRegularFileIsNotOpened) {
  tests::TempDir dir;
  ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
  const Applied a = apply("PageSize=B5", dir.path("fifo").c_str());
  EXPECT_STREQ(a.job.settings.paper, "B5");
  EXPECT_EQ(a.warnings.rfind("WARNING: Unable to open the PPD file", 0), 0u) << a.warnings;
}

TEST(Options, EchoedValuesShowTheirControlsEscaped) {
  EXPECT_EQ(escaped("a\nSTATE: +x\x1B\\"), "a\\x0ASTATE: +x\\x1B\\x5C");
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // after argv[0]
  const char* err;                // the start of standard error
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailures[] = {
    {"TooFewArguments", {"1", "user", "title", "1"},
     "Usage: texttokanaprint job-id user title copies options [file]\n"},
    {"TooManyArguments", {"1", "user", "title", "1", "", "a", "b"}, "Usage: texttokanaprint"},
    {"NoCopies", {"1", "user", "title", "0", ""}, "ERROR: Bad copies count \"0\"\n"},
    {"CopiesNotANumber", {"1", "user", "title", "2x", ""}, "ERROR: Bad copies count \"2x\"\n"},
    {"EmptyCopies", {"1", "user", "title", "", ""}, "ERROR: Bad copies count \"\"\n"},
    {"MissingFile", {"1", "user", "title", "1", "", "/nonexistent/job"},
     "ERROR: Unable to open the print file \"/nonexistent/job\": No such file or directory\n"},
    {"DirectoryAsFile", {"1", "user", "title", "1", "", "/"}, "ERROR: Unable to read the print file: "},
};

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, ExitsWithOneAndAnError) {
  const FailureCase& c = GetParam();
  const auto r = tests::run({.args = c.args, .program = kFilter});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Failure, FullDeviceIsAnError) {
  const auto r = tests::run({.args = {"1", "user", "title", "1", ""}, .input = sample("sample.utf8.txt"),
                               .stdout_path = "/dev/full", .program = kFilter});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: texttokanaprint: No space left on device\n"), std::string::npos) << r.err;
}

TEST(Failure, ClosedOutputIsAnError) {
  const auto r = tests::run({.args = {"1", "user", "title", "1", ""}, .input = "A\n",
                               .close_stdout = true, .program = kFilter});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: texttokanaprint: Bad file descriptor\n"), std::string::npos) << r.err;
}

using tests::kAddressSanitizer;

// One copy streams in little memory whatever the size of the text; several
// are held, and a body that memory cannot hold is an error.
TEST(Failure, MemoryThatRunsOutIsAnError) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  const std::string text(100u << 20, 'A');
  const auto one = tests::run({.args = {"1", "user", "title", "1", ""}, .input = text,
                                 .stdout_path = "/dev/null", .address_limit = 64u << 20, .program = kFilter});
  EXPECT_EQ(one.status, 0) << one.err;
  const auto two = tests::run({.args = {"1", "user", "title", "2", ""}, .input = text,
                                 .stdout_path = "/dev/null", .address_limit = 64u << 20, .program = kFilter});
  EXPECT_EQ(two.status, 1);
  EXPECT_NE(two.err.find("ERROR: memory allocation error\n"), std::string::npos) << two.err;
}

// A non-blocking pipe whose reader is slower than the filter: every byte
// arrives, in order, up to the reset.
TEST(SlowReader, GetsEveryByteAndTheReset) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "漢字 kanji ｶﾅ\n";
  const tests::Run job{.args = {"1", "user", "title", "2", ""}, .input = text, .program = kFilter};
  const auto fast = tests::run(job);
  tests::Run slow = job;
  slow.slow_nonblocking_reader = true;
  const auto r = tests::run(slow);
  ASSERT_EQ(fast.status, 0) << fast.err;
  ASSERT_GT(fast.out.size(), 2u << 20);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tests::difference(fast.out, r.out), "");
}

// Endless text into a full device: the first failed write ends the job,
// which stops reading (the writer of the text then finds no reader) and
// reports it.
TEST(Failure, EndlessTextIntoAFullDeviceEndsTheJob) {
  signal(SIGPIPE, SIG_IGN);
  for (const char* copies : {"1", "2"}) {
    TempDir dir;
    const std::string fifo = dir.path("text");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&fifo] {
      std::FILE* f = std::fopen(fifo.c_str(), "w");
      if (f == nullptr) return;
      const std::string line(4095, 'A');
      while (std::fputs(line.c_str(), f) >= 0 && std::fputc('\n', f) != EOF) {
      }
      std::fclose(f);
    });
    const auto r = tests::run({.args = {"1", "user", "title", copies, "", fifo},
                               .stdout_path = "/dev/full",
                               .program = kFilter});
    writer.join();
    EXPECT_EQ(r.status, 1) << copies;
    EXPECT_NE(r.err.find("ERROR: texttokanaprint: No space left on device\n"), std::string::npos) << r.err;
  }
}

// The fuzz target's seeds and the inputs that once failed it.
TEST(Fuzz, KeptInputsKeepTheChecks) {
  tests::expect_kept_inputs_pass(KANAPRINT_CUPS_TESTS_DIR, {"corpus", "regressions"},
                                 [](std::span<const std::uint8_t> bytes) { return tests::check_cups_filter(bytes, kPpd); });
}

}  // namespace
}  // namespace kanaprint
