// SPDX-License-Identifier: Apache-2.0
// The command line: the settings each command line gives, the walker's
// codes, and, through the built executable, the usage text and the open
// failures of the paths it names.
#include "options/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/in_memory.h"
#include "tests/support/process.h"

namespace kanaprint {
namespace {

using tests::Argv;
using tests::hex;
using tests::TempDir;
using tests::unhex;

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Every field the command line can set, for comparisons that name the field
// that differs.
std::string describe(const JobSettings& s) {
  const auto text = [](const char* p) { return p ? "\"" + std::string(p) + "\"" : "none"; };
  char numbers[1024];
  std::snprintf(numbers, sizeof numbers,
                "dpi=%d paper_orient=%d paper_unit=%d margins=%.17g,%.17g,%.17g,%.17g "
                "kanji_font=%d alpha_font=%d charset=%d font=%.17g,%.17g "
                "line_space_set=%d line_space=%.17g form_orient=%d kanji_code=%d copies=%d "
                "filter_mode=%d special_mode=%d new_page=%d",
                s.dpi, s.paper_orient, s.paper_unit, s.margin_top, s.margin_bottom,
                s.margin_left, s.margin_right, s.kanji_font, s.alpha_font, s.charset,
                s.font_width, s.font_height, s.line_space_set, s.line_space, s.form_orient,
                s.kanji_code, s.copies, s.filter_mode, s.special_mode, s.new_page);
  return std::string(numbers) + " paper_symbol=" + text(s.paper_symbol) +
         " in_path=" + text(s.in_path) + " out_path=" + text(s.out_path);
}

struct SettingsCase {
  const char* name;
  std::vector<std::string> words;
  void (*want)(JobSettings&);  // what differs from the defaults
  bool help = false;           // parse_options meets the help option
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

void none(JobSettings&) {}

const SettingsCase kSettingsCases[] = {
    {"NoWords", {}, none},
    {"ShortDpi", {"-r", "300"}, [](JobSettings& s) { s.dpi = 300; }},
    {"LongDpi", {"-dpi", "300"}, [](JobSettings& s) { s.dpi = 300; }},
    {"DoubleDashIsUnknown", {"--dpi", "300"}, none},  // and 300 is a stray word
    {"NamesAreCaseSensitive", {"-R", "300", "-DPI", "300"}, none},
    {"NoPrefixMatching", {"-o", "x", "-inp", "y", "-helpme"}, none},
    {"StrayWordBeforeOption", {"300", "-r", "72"}, [](JobSettings& s) { s.dpi = 72; }},
    {"PaperSymbolIsTheWord", {"-ps", "B5"}, [](JobSettings& s) { s.paper_symbol = "B5"; }},
    {"PaperSizeText", {"-papersize", "210x297"},
     [](JobSettings& s) { s.paper_symbol = "210x297"; }},
    {"PaperOrientAndUnit", {"-po", "1", "-paperunit", "2"},
     [](JobSettings& s) {
       s.paper_orient = 1;
       s.paper_unit = 2;
     }},
    {"MarginsReadAsIntegers", {"-pm", "5.9", "14.7", "-3.9", "1e3"},
     [](JobSettings& s) {
       s.margin_top = 5;
       s.margin_bottom = 14;
       s.margin_left = -3;
       s.margin_right = 1;
     }},
    {"MarginsShortOfWordsAreDropped", {"-cp", "2", "-margin", "1", "2", "3"},
     [](JobSettings& s) { s.copies = 2; }},
    {"Typefaces", {"-fk", "3", "-fontalpaha", "7", "-cs", "0"},
     [](JobSettings& s) {
       s.kanji_font = 3;
       s.alpha_font = 7;
       s.charset = 0;
     }},
    {"AlphaSpeltRightIsUnknown", {"-fontalpha", "7"}, none},
    {"FontSizeSetsLineSpacing", {"-fs", "6", "10"},
     [](JobSettings& s) {
       s.font_width = 6;
       s.font_height = 10;
       s.line_space = 15;
     }},
    {"LineSpacingBeforeFontSizeWins", {"-ls", "10", "-fs", "6", "6"},
     [](JobSettings& s) {
       s.font_width = s.font_height = 6;
       s.line_space = 10;
       s.line_space_set = 1;
     }},
    {"LineSpacingAfterFontSizeWins", {"-fs", "6", "6", "-linespace", "10"},
     [](JobSettings& s) {
       s.font_width = s.font_height = 6;
       s.line_space = 10;
       s.line_space_set = 1;
     }},
    {"LastFontSizeSetsSpacing", {"-fs", "6", "6", "-fontsize", "8", "9.5"},
     [](JobSettings& s) {
       s.font_width = 8;
       s.font_height = 9.5;
       s.line_space = 14.25;
     }},
    {"FontSizeShortOfWordsIsDropped", {"-fs", "6"}, none},
    {"LineSpacingHexFloat", {"-ls", "0x1.8p3"},
     [](JobSettings& s) {
       s.line_space = 12;
       s.line_space_set = 1;
     }},
    {"LineSpacingInfinite", {"-ls", "inf"},
     [](JobSettings& s) {
       s.line_space = HUGE_VAL;
       s.line_space_set = 1;
     }},
    {"LineSpacingNotANumber", {"-ls", "nan"},
     [](JobSettings& s) {
       s.line_space = std::nan("");
       s.line_space_set = 1;
     }},
    {"LineSpacingLeadingBlanksAndTail", {"-ls", "  7.5pt"},
     [](JobSettings& s) {
       s.line_space = 7.5;
       s.line_space_set = 1;
     }},
    {"KanjiCode", {"-fc", "1"}, [](JobSettings& s) { s.kanji_code = kShiftJis; }},
    {"KanjiCodeLong", {"-kanjicode", "2"}, [](JobSettings& s) { s.kanji_code = kJis; }},
    {"LaterCopiesWin", {"-cp", "3", "-copies", "5"}, [](JobSettings& s) { s.copies = 5; }},
    {"CopiesAsLastWord", {"-cp"}, none},
    {"CopiesTakeADashWord", {"-cp", "-2"}, [](JobSettings& s) { s.copies = -2; }},
    {"CopiesWithoutDigits", {"-cp", "many"}, [](JobSettings& s) { s.copies = 0; }},
    {"CopiesLeadingBlanksAndTail", {"-cp", " +12x"}, [](JobSettings& s) { s.copies = 12; }},
    {"CopiesBeyondIntWrap", {"-cp", "4294967299"}, [](JobSettings& s) { s.copies = 3; }},  // as atoi
    {"CopiesHuge", {"-cp", "99999999999999999999"}, [](JobSettings& s) { s.copies = -1; }},
    {"Modes", {"-fm", "1", "-special", "2", "-np", "1"},
     [](JobSettings& s) {
       s.filter_mode = 1;
       s.special_mode = 2;
       s.new_page = 1;
     }},
    {"Paths", {"-in", "job.txt", "-output", "job.prn"},
     [](JobSettings& s) {
       s.in_path = "job.txt";
       s.out_path = "job.prn";
     }},
    {"BareFileNameIsIgnored", {"job.txt"}, none},
    {"DashNamesAFile", {"-input", "-"}, [](JobSettings& s) { s.in_path = "-"; }},
    {"LoneDashIsUnknown", {"-"}, none},
    {"EmptyWordsArePaths", {"-in", "", "-out", ""},
     [](JobSettings& s) {
       s.in_path = "";
       s.out_path = "";
     }},
    {"OptionWordAsPath", {"-in", "-out", "x"}, [](JobSettings& s) { s.in_path = "-out"; }},
    {"HelpWordAsPath", {"-in", "-h"}, [](JobSettings& s) { s.in_path = "-h"; }},
    {"Help", {"-h"}, none, true},
    {"HelpLong", {"-help"}, none, true},
    {"HelpWhereItStands", {"-cp", "3", "-h", "-cp", "5", "-in", "x"},
     [](JobSettings& s) { s.copies = 3; }, true},
};

class SettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTest, GivesTheSettings) {
  const SettingsCase& c = GetParam();
  const Argv argv(c.words);
  JobSettings got, want;
  c.want(want);
  EXPECT_EQ(parse_options(argv.argc(), argv.argv(), got), !c.help);
  EXPECT_EQ(describe(got), describe(want));
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsTest, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The form orientation: real value truncated toward zero, saturating where
// no 32-bit integer is near.
struct FormOrientCase {
  const char* word;
  std::int32_t want;
};

const FormOrientCase kFormOrientCases[] = {
    {"1.7", 1},
    {"-1.7", -1},
    {"0x1.8p1", 3},
    {"2147483646.9", 2147483646},
    {"2147483647.9", kIntMax},
    {"-2147483648.9", kIntMin},
    {"1e300", kIntMax},
    {"-1e300", kIntMin},
    {"1e999", kIntMax},  // reads as infinity
    {"inf", kIntMax},
    {"-inf", kIntMin},
    {"nan", 0},
    {"-nan", 0},
    {"x", 0},
};

TEST(Settings, FormOrientTruncatesAndSaturates) {
  for (const FormOrientCase& c : kFormOrientCases) {
    const Argv argv({"-fo", c.word});
    JobSettings s;
    parse_options(argv.argc(), argv.argv(), s);
    EXPECT_EQ(s.form_orient, c.want) << c.word;
  }
}

TEST(Settings, StringsAreTheWordsThemselves) {
  const Argv argv({"-ps", "B5", "-in", "a", "-out", "b"});
  JobSettings s;
  ASSERT_TRUE(parse_options(argv.argc(), argv.argv(), s));
  EXPECT_EQ(s.paper_symbol, argv.argv()[2]);
  EXPECT_EQ(s.in_path, argv.argv()[4]);
  EXPECT_EQ(s.out_path, argv.argv()[6]);
}

TEST(Settings, NumbersLeaveErrnoAlone) {
  const Argv argv({"-cp", "99999999999999999999", "-ls", "1e999"});
  JobSettings s;
  errno = 0;
  parse_options(argv.argc(), argv.argv(), s);
  EXPECT_EQ(errno, 0);
}

// Each call of next_option: its code and what option_args holds then.
struct Step {
  int code;
  std::vector<std::string> args;  // the first slots of option_args
};

TEST(Walker, HandsOutEachCode) {
  const Argv argv({"x", "-zz", "-h", "-pm", "1", "2", "-3", "-r", "-", "-fs", "6"});
  const Step steps[] = {
      {kNotAnOption, {"x"}},
      {kUnknownOption, {"-zz"}},
      {kHelp, {"-h"}},
      {kMargin, {"1", "2", "-3", "-r"}},  // arguments are taken whatever they look like
      {kUnknownOption, {"-"}},
      {kTooFewWords, {"6"}},  // slot 0 already holds the one argument there was
      {kNoWordsLeft, {}},
      {kNoWordsLeft, {}},
  };
  OptionWalker walker;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(walker.next_option(argv.argc(), argv.argv()), steps[i].code) << "step " << i;
    for (std::size_t slot = 0; slot < steps[i].args.size(); ++slot)
      EXPECT_STREQ(walker.option_args[slot], steps[i].args[slot].c_str())
          << "step " << i << " slot " << slot;
  }
}

TEST(Walker, NeverLooksAtTheProgramWord) {
  const Argv argv({}, "-h");
  OptionWalker walker;
  EXPECT_EQ(walker.next_option(argv.argc(), argv.argv()), kNoWordsLeft);
  char* empty[] = {nullptr};
  EXPECT_EQ(OptionWalker{}.next_option(0, empty), kNoWordsLeft);
  JobSettings s;
  EXPECT_TRUE(parse_options(0, empty, s));
}

TEST(Walker, TableOfTheCaller) {
  const OptionSpec table[] = {
      {"many", nullptr, kOptionArgSlots + 1},  // more than the slots: never handed out
      {"two", "t", 2},
      {nullptr, nullptr, 0},
  };
  const Argv argv({"-many", "-t", "a", "b", "-two"});
  OptionWalker walker;
  EXPECT_EQ(walker.next_option(argv.argc(), argv.argv(), table), kUnknownOption);
  EXPECT_EQ(walker.next_option(argv.argc(), argv.argv(), table), 1);  // its words were left alone
  EXPECT_STREQ(walker.option_args[0], "a");
  EXPECT_STREQ(walker.option_args[1], "b");
  EXPECT_EQ(walker.next_option(argv.argc(), argv.argv(), table), kTooFewWords);
}

TEST(FindOption, LongAndShortNames) {
  EXPECT_EQ(find_option(kOptions, "dpi"), kDpi);
  EXPECT_EQ(find_option(kOptions, "r"), kDpi);
  EXPECT_EQ(find_option(kOptions, "fontalpaha"), kFontAlpaha);
  EXPECT_EQ(find_option(kOptions, "out"), kOutput);
  EXPECT_EQ(find_option(kOptions, "help"), kHelp);
  EXPECT_EQ(find_option(kOptions, "h"), kHelp);
  for (const char* unknown : {"", "-r", "H", "o", "fontalpha", "dpi ", "helpx"})
    EXPECT_EQ(find_option(kOptions, unknown), kUnknownOption) << '"' << unknown << '"';
  for (int code = 0; code < kOptionCount; ++code) {
    EXPECT_EQ(find_option(kOptions, kOptions[code].long_name), code);
    EXPECT_EQ(find_option(kOptions, kOptions[code].short_name), code);
  }
}

TEST(FindOption, FirstRowWinsAndTheEndRowEndsTheSearch) {
  const OptionSpec table[] = {
      {"alpha", nullptr, 0},
      {"beta", "alpha", 0},
      {"gamma", "beta", 0},
      {nullptr, nullptr, 0},
      {"delta", "d", 0},
  };
  EXPECT_EQ(find_option(table, "alpha"), 0);
  EXPECT_EQ(find_option(table, "beta"), 1);
  EXPECT_EQ(find_option(table, "delta"), kUnknownOption);
  // A table given without its end row is searched to its last row only.
  EXPECT_EQ(find_option(std::span(table, 1), "beta"), kUnknownOption);
}

// The usage text, written here independently of the code that prints it.
std::string usage_text(const std::string& program_name) {
  return "kanaprint Ver 3.0.0 Mar./24/2006\n"
         "\nusage:\n\t" +
         program_name +
         " [-options ...] std_in(data)\n\n"
         "where options include:\n"
         "  argument (params)         : contents\n"
         "  -in  filename             : input filename\n"
         "  -out filename             : output filename\n"
         "  -r dpi                    : printer resolution\n"
         "  -ps paper_symbol          : paper size\n"
         "  -po 0/1                   : paper orient (PORTRATE/LANDSCAPE)\n"
         "  -pu paperunit             : paper handring unite\n"
         "  -pm top bottom left right : paper margin\n"
         "  -fk value                 : Kanji font type\n"
         "  -fa value                 : alphabet font type\n"
         "  -cs characterset          : character set select\n"
         "  -fo 0/1                   : form  orient(YOKOGAKI/TATEGAKI)\n"
         "  -fs width hight           : font size\n"
         "  -ls linespace             : line spacing size\n"
         "  -fc 0/1/2                 : code (EUC/Shift-JIS/JIS)\n"
         "  -cp value                 : copy number \n"
         "  -fm mode                  : filter mode \n"
         "  -sp mode                  : special mode \n"
         "  -np 0/1                   : new page \n"
         "  -help                     : this message\n";
}

TEST(Usage, PrintUsageWritesTheText) {
  tests::MemoryStream err;
  print_usage("kp", err.get());
  print_usage({}, err.get());
  EXPECT_EQ(err.text(), usage_text("kp") + usage_text(""));
}

// Help wherever it stands ends the run before any file is opened or any
// printer byte written; the input is not read.
TEST(Usage, HelpEndsTheRunBeforeAnything) {
  TempDir dir;
  const std::string missing = dir.path("missing"), out = dir.path("out.prn");
  const std::vector<std::vector<std::string>> lines = {
      {"-h"},
      {"-help"},
      {"-cp", "2", "-fc", "1", "x", "--dpi", "-help"},
      {"-out", out, "-in", missing, "-h"},
      {"-h", "-in", missing, "-out", out},
      {"-cp", "-h", "-h"},  // the first -h is the argument of -cp
  };
  for (const auto& args : lines) {
    const auto r = tests::run({.args = args, .input = "A\n"});
    std::string shown;
    for (const auto& w : args) shown += " " + w;
    EXPECT_EQ(r.status, 0) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(r.err, usage_text("kanaprint")) << shown;
    EXPECT_FALSE(tests::file_exists(out)) << shown;
  }
}

TEST(Usage, NamesTheProgramAsCalled) {
  const struct {
    const char* argv0;
    const char* name;
  } cases[] = {
      {"/opt/bin/kp", "kp"},
      {"kp2", "kp2"},
      {"bin/", ""},
  };
  for (const auto& c : cases) {
    const auto r = tests::run({.args = {"-h"}, .argv0 = c.argv0});
    EXPECT_EQ(r.status, 0) << c.argv0;
    EXPECT_EQ(r.err, usage_text(c.name)) << c.argv0;
  }
}

TEST(Usage, BannerIsInTheExecutable) {
  const std::string image = tests::read_file(tests::kanaprint_path());
  const std::string banner = "@(#)kanaprint Ver 3.0.0 Mar./24/2006";
  EXPECT_NE(image.find(banner + '\0'), std::string::npos);
}

// The paths the options name: an empty word is a path too, and the input
// is opened first, so a missing one leaves the output uncreated.
TEST(Paths, OpenFailures) {
  TempDir dir;
  const std::string missing = dir.path("missing"), out = dir.path("out.prn");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-in", ""}, "can't open file : \n"},
      {{"-out", ""}, "can't open file : \n"},
      {{"-in", missing, "-out", out}, "can't open file : " + missing + "\n"},
      {{"-out", out, "-input", missing}, "can't open file : " + missing + "\n"},
      {{"-in", "x", "-in", missing}, "can't open file : " + missing + "\n"},  // the last -in counts
  };
  for (const auto& c : cases) {
    const auto r = tests::run({.args = c.args, .input = "A\n"});
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(tests::file_exists(out)) << c.message;
  }
}

// Command lines seen through the printer bytes: each gives exactly the bytes
// of its plainer twin, and, where it says so, bytes other than a run without
// options.
struct TwinCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> twin;
  std::string input;
  bool changes;  // the output differs from that of a run without options
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

const std::string kSjisKanjiLine = unhex("41 88 9F 0A");

const TwinCase kTwinCases[] = {
    {"UnknownAndStrayWordsAreIgnored", {"--dpi", "300", "job.txt", "-", "-zz", "-cp"}, {},
     kSjisKanjiLine, false},
    {"LongNames", {"-copies", "2", "-newpage", "1", "-kanjicode", "1"},
     {"-cp", "2", "-np", "1", "-fc", "1"}, kSjisKanjiLine, true},
    {"LaterOptionsWin", {"-fc", "0", "-cp", "5", "-fc", "1", "-cp", "2"},
     {"-fc", "1", "-cp", "2"}, kSjisKanjiLine, true},
    {"CopiesTakeADashWord", {"-cp", "-2"}, {"-cp", "0"}, kSjisKanjiLine, true},
    {"FilterModeLong", {"-fmode", "1"}, {"-fm", "1"}, ".h1B40\n", true},
    {"LineSpacingWinsEitherWay", {"-ls", "10", "-fs", "6", "6"}, {"-fs", "6", "6", "-ls", "10"},
     "A\n", false},
    {"MarginsReadAsIntegers", {"-pm", "5.9", "14.2", "20.9", "5.5"},
     {"-pm", "5", "14", "20", "5"}, "A\n", false},
};

class TwinTest : public ::testing::TestWithParam<TwinCase> {};

TEST_P(TwinTest, GivesTheBytesOfItsTwin) {
  const TwinCase& c = GetParam();
  const auto r = tests::run({.args = c.args, .input = c.input});
  const auto twin = tests::run({.args = c.twin, .input = c.input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(hex(r.out), hex(twin.out));
  if (c.changes) {
    EXPECT_NE(hex(r.out), hex(tests::run({.input = c.input}).out));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TwinTest, ::testing::ValuesIn(kTwinCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kanaprint
