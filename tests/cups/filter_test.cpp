// SPDX-License-Identifier: Apache-2.0
// The CUPS filter: the job's options and the PPD's defaults as settings, and
// runs of the built texttokanaprint: the same bytes as kanaprint gives for
// the same settings on the EUC-JP text, the messages and the exit status.
#include "cups/cups_filter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "setup/prologue.h"
#include "support/memory_out.h"
#include "support/process.h"

namespace kanaprint {
namespace {

using testing::hex;
using testing::Run;
using testing::TempDir;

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
  double font_width;
  double line_space;
  int kanji_font;
  int special_mode;
  double margin_left, margin_right;  // mm
  KanjiChoice kanji;
  const char* warning;  // the start of the first warning; "" for none
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

constexpr auto kAuto = KanjiChoice::Auto;

const OptionCase kOptionCases[] = {
    {"NoPpdNoOptionsKeepsTheDefaults", "", false, "A4", 10.0, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"PpdDefaults", "", true, "A4", 7.2, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"EveryOption", "PageSize=B5 cpi=12 lpi=8 KanjiFont=Gothic PageLength=True KanjiCode=SJIS", true,
     "B5", 6.0, 9.0, 1, 1, 5, 5, KanjiChoice::ShiftJis, ""},
    {"EveryOptionWithoutPpd", "PageSize=Legal cpi=15 lpi=6 KanjiFont=mincho PageLength=False KanjiCode=utf8",
     false, "LG", 4.8, 12.0, 0, 0, 5, 5, KanjiChoice::Utf8, ""},
    {"MediaMarksThePageSize", "media=iso_a5_148x210mm", true, "A5", 7.2, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"MediaByItsPpdName", "media=Letter", true, "LT", 7.2, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"MediaWithoutPpd", "media=na_legal_8.5x14in", false, "LG", 10.0, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"MediaListOfWords", "media=Tray1,B4", false, "B4", 10.0, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"PageSizeWinsOverMedia", "media=A5 PageSize=A3", true, "A3", 7.2, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"PaperSymbolAsPageSize", "PageSize=hlt", true, "HLT", 7.2, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"APlusThree", "PageSize=329x483mm", true, "A3+", 7.2, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"EnvelopeSize", "PageSize=EnvDL", false, "DL", 10.0, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"BarePageLengthIsTrue", "PageLength", true, "A4", 7.2, 12.0, 0, 1, 5, 5, kAuto, ""},
    {"PageLengthYes", "PageLength=yes", true, "A4", 7.2, 12.0, 0, 1, 5, 5, kAuto, ""},
    {"NoPageLength", "noPageLength", false, "A4", 10.0, 12.0, 0, 0, 5, 5, kAuto, ""},
    {"MarginsInPoints", "page-left=36 page-right=72", true, "A4", 7.2, 12.0, 0, 0, 12.7, 25.4, kAuto, ""},
    {"UnknownPitchKeepsThePpdDefault", "cpi=17", true, "A4", 7.2, 12.0, 0, 0, 5, 5, kAuto,
     "WARNING: Ignoring the unknown value \"17\" of cpi"},
    {"UnknownPitchWithoutPpd", "cpi=17", false, "A4", 10.0, 12.0, 0, 0, 5, 5, kAuto, "WARNING: Ignoring"},
    {"UnknownPaper", "PageSize=Custom.100x200", true, "A4", 7.2, 12.0, 0, 0, 5, 5, kAuto,
     "WARNING: Ignoring the unknown paper size \"Custom.100x200\""},
    {"UnknownKanjiCode", "KanjiCode=Big5", true, "A4", 7.2, 12.0, 0, 0, 5, 5, kAuto, "WARNING: Ignoring"},
    {"NegativeMargin", "page-left=-1", true, "A4", 7.2, 12.0, 0, 0, 5, 5, kAuto,
     "WARNING: Ignoring the bad value \"-1\" of page-left"},
    {"MarginWithUnit", "page-right=10mm", true, "A4", 7.2, 12.0, 0, 0, 5, 5, kAuto, "WARNING: Ignoring"},
    {"HugeMargin", "page-left=1e9", true, "A4", 7.2, 12.0, 0, 0, 5, 5, kAuto, "WARNING: Ignoring"},
    {"NanMargin", "page-left=nan", true, "A4", 7.2, 12.0, 0, 0, 5, 5, kAuto, "WARNING: Ignoring"},
};

class OptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionsTest, GiveTheSettings) {
  const OptionCase& c = GetParam();
  const Applied a = apply(c.options, c.ppd ? kPpd : nullptr);
  const JobSettings& s = a.job.settings;
  EXPECT_STREQ(s.paper_symbol, c.paper);
  EXPECT_DOUBLE_EQ(s.font_width, c.font_width);
  EXPECT_DOUBLE_EQ(s.line_space, c.line_space);
  EXPECT_EQ(s.kanji_font, c.kanji_font);
  EXPECT_EQ(s.special_mode, c.special_mode);
  EXPECT_NEAR(s.margin_left, c.margin_left, 1e-9);
  EXPECT_NEAR(s.margin_right, c.margin_right, 1e-9);
  EXPECT_EQ(a.job.kanji, c.kanji);
  EXPECT_EQ(s.copies, 1);
  EXPECT_EQ(s.kanji_code, kEucJp);
  EXPECT_EQ(s.filter_mode, 0);
  if (*c.warning == '\0')
    EXPECT_EQ(a.warnings, "");
  else
    EXPECT_EQ(a.warnings.rfind(c.warning, 0), 0u) << a.warnings;
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionsTest, ::testing::ValuesIn(kOptionCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Options, UnreadablePpdIsReportedAndTheJobsOptionsCount) {
  const Applied a = apply("PageSize=B5", "/nonexistent/kanaprint.ppd");
  EXPECT_STREQ(a.job.settings.paper_symbol, "B5");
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
  PrinterOut out(testing::append_to(bytes));
  write_prologue(job.settings, out);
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

std::string sample(const char* name) { return testing::read_file(testing::examples_path() + "/" + name); }

// kanaprint on the EUC-JP sample with `args`.
std::string kanaprint_bytes(const std::vector<std::string>& args) {
  const auto r = testing::run({.args = args, .input = sample("sample.euc-jp.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// texttokanaprint with the PPD, argv[4] `copies` and argv[5] `options`.
testing::Result filter(const std::string& copies, const std::string& options, const std::string& file,
                       const std::string& input = "") {
  std::vector<std::string> args = {"7", "user", "title", copies, options};
  if (!file.empty()) args.push_back(file);
  return testing::run({.args = args, .input = input, .argv0 = "kanji", .program = kFilter});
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
    {"Defaults", "1", "", {}},
    {"TwoCopiesOnB5", "2", "PageSize=B5", {"-ps", "B5", "-cp", "2"}},
    {"PitchSpacingTypefacePageLength", "3",
     "media=Letter cpi=15 lpi=8 KanjiFont=Gothic PageLength=True",
     {"-ps", "LT", "-fs", "4.8", "10", "-ls", "9", "-fk", "1", "-sp", "1", "-cp", "3"}},
    {"TwelvePitchOnA3", "1", "PageSize=A3 cpi=12", {"-ps", "A3", "-fs", "6", "10", "-ls", "12"}},
    {"Margins", "2", "page-left=360 page-right=360 PageSize=A4", {"-pm", "5", "14", "127", "127", "-cp", "2"}},
};

class SameBytesTest : public WithPpd, public ::testing::WithParamInterface<SameBytesCase> {};

TEST_P(SameBytesTest, InEveryEncoding) {
  const SameBytesCase& c = GetParam();
  const std::string want = kanaprint_bytes(c.kanaprint);
  for (const char* file : {"sample.utf8.txt", "sample.euc-jp.txt", "sample.sjis.txt", "sample.jis.txt"}) {
    const auto r = filter(c.copies, c.options, testing::examples_path() + "/" + file);
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    EXPECT_EQ(hex(r.out), hex(want)) << file;
    EXPECT_NE(r.err.find("INFO: Printing "), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SameBytesTest, ::testing::ValuesIn(kSameBytes),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WithPpd, KanjiCodeOverridesTheDetection) {
  // The UTF-8 sample read as EUC-JP is printed as those bytes say.
  const auto r = filter("1", "KanjiCode=EUC", testing::examples_path() + "/sample.utf8.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "INFO: Printing EUC-JP text\n");
  const auto euc = testing::run({.input = sample("sample.utf8.txt")});
  EXPECT_EQ(hex(r.out), hex(euc.out));
}

TEST_F(WithPpd, TextFromStandardInputWithoutAFile) {
  const auto r = filter("2", "PageSize=B5", "", sample("sample.sjis.txt"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hex(r.out), hex(kanaprint_bytes({"-ps", "B5", "-cp", "2"})));
}

TEST_F(WithPpd, UnprintableCharactersAreGeta) {
  // é, U+1F363 and an invalid byte: one geta mark each.
  const auto r = filter("1", "", "", "\xC3\xA9\xF0\x9F\x8D\xA3\xFF" "A\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(hex(r.out), hex(testing::run({.input = "\xA2\xAE\xA2\xAE\xA2\xAE" "A\n"}).out));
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
  const auto r = testing::run({.args = c.args, .program = kFilter});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Failure, FullDeviceIsAnError) {
  const auto r = testing::run({.args = {"1", "user", "title", "1", ""}, .input = sample("sample.utf8.txt"),
                               .stdout_path = "/dev/full", .program = kFilter});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: texttokanaprint: No space left on device\n"), std::string::npos) << r.err;
}

TEST(Failure, ClosedOutputIsAnError) {
  const auto r = testing::run({.args = {"1", "user", "title", "1", ""}, .input = "A\n",
                               .close_stdout = true, .program = kFilter});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: texttokanaprint: Bad file descriptor\n"), std::string::npos) << r.err;
}

using testing::kAddressSanitizer;

TEST(Failure, MemoryThatRunsOutIsAnError) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
  const auto r = testing::run({.args = {"1", "user", "title", "1", ""},
                               .input = std::string(100u << 20, 'A'),
                               .address_limit = 64u << 20,
                               .program = kFilter});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: memory allocation error\n");
}

}  // namespace
}  // namespace kanaprint
