// SPDX-License-Identifier: Apache-2.0
// The program's command line, its input and its fonts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "glyphs/fonts.h"

namespace kanaprint::view {
namespace {

using kanaprint::tests::read_file;
using kanaprint::tests::run;
using kanaprint::tests::TempDir;
using kanaprint::tests::write_file;

kanaprint::tests::Result view(std::vector<std::string> args, const std::string& input = "") {
  kanaprint::tests::Run r;
  r.program = KANAPRINT_VIEW_BINARY;
  r.args = std::move(args);
  r.input = input;
  return run(r);
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* err;  // a part of standard error
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

const UsageCase kUsageCases[] = {
    {"NothingToDo", {}, 2, "nothing to do: give --trace, --out DIR or both"},
    {"UnknownOption", {"--trace", "--colour"}, 2, "unknown option --colour"},
    {"MissingArgument", {"--out"}, 2, "--out needs DIR"},
    {"DpiOutOfRange", {"--out", "x", "--dpi", "5"}, 2, "--dpi wants a whole number from 10 to 1200, not 5"},
    {"DpiNotANumber", {"--out", "x", "-r", "180dpi"}, 2, "not 180dpi"},
    {"ArgumentToAFlag", {"--trace=yes"}, 2, "--trace takes no argument"},
    {"TwoInputs", {"--trace", "a", "b"}, 2, "one input at most (a and b)"},
    {"MissingInput", {"--trace", "/nonexistent/job.prn"}, 1, "cannot open /nonexistent/job.prn: No such file"},
    {"InputIsADirectory", {"--trace", "/"}, 1, "cannot read /: Is a directory"},
    {"MissingFontFile", {"--out", "/nonexistent/pages", "--mincho", "/nonexistent.ttf"}, 1,
     "cannot load the font /nonexistent.ttf"},
    {"OutputFolderCannotBeMade", {"--out", "/nonexistent/pages"}, 1, "cannot make /nonexistent/pages"},
    {"OutputFolderIsAFile", {"--out", "/dev/null"}, 1, "cannot open /dev/null: Not a directory"},
    // kanaprint takes a paper it does not know as A3; the viewer says so.
    {"UnknownPaper", {"--out", "x", "-ps", "Letters"}, 2, "--papersize wants a paper symbol"},
    {"UnknownPaperIsNamed", {"--trace", "--papersize=US-Letter"}, 2, "or WIDTHxHEIGHT in inches, not US-Letter"},
    {"PaperWithoutHeight", {"--out", "x", "-ps", "8.5x"}, 2, "not 8.5x"},
    {"PaperWithoutWidth", {"--out", "x", "-ps", "x11"}, 2, "not x11"},
    {"PaperOfZeroWidth", {"--out", "x", "-ps", "0.0x11"}, 2, "not 0.0x11"},
    {"PaperWithACapitalX", {"--out", "x", "-ps", "8.5X11"}, 2, "not 8.5X11"},
    {"PaperOfThreeSides", {"--out", "x", "-ps", "8.5x11x2"}, 2, "not 8.5x11x2"},
    {"PaperOfTwoPoints", {"--out", "x", "-ps", "8.5.1x11"}, 2, "not 8.5.1x11"},
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, IsReportedWithItsStatus) {
  const UsageCase& c = GetParam();
  const auto result = view(c.args, "A\x0C");
  EXPECT_EQ(result.status, c.status) << result.err;
  EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("kanaprint-view: "), 0u) << result.err;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Usage, ::testing::ValuesIn(kUsageCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CommandLine, HelpListsEveryOption) {
  const auto result = view({"--help"});
  EXPECT_EQ(result.status, 0);
  for (const char* option : {"--trace", "--out DIR", "-ps, --papersize SIZE", "-r, --dpi N", "--frame",
                             "--mincho FILE", "--gothic FILE", "--max-pages N"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option << "\n" << result.out;
  }
}

TEST(CommandLine, FileAndStandardInputReadTheSame) {
  TempDir dir;
  const std::string job = "\x1B\x52\x08\x5C\x0A";
  write_file(dir.path("job.prn"), job);
  const auto from_file = view({"--trace", dir.path("job.prn")});
  const auto from_stdin = view({"--trace", "-"}, job);
  EXPECT_EQ(from_file.status, 0);
  EXPECT_EQ(from_file.out, from_stdin.out);
  EXPECT_NE(from_file.out.find("text \"¥\""), std::string::npos) << from_file.out;
}

TEST(CommandLine, MaxPagesStopsTheLayout) {
  TempDir dir;
  const auto result = view({"--out", dir.dir(), "--max-pages=2"}, "A\x0C" "B\x0C" "C\x0C");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(kanaprint::tests::file_exists(dir.path("page-002.png")));
  EXPECT_FALSE(kanaprint::tests::file_exists(dir.path("page-003.png")));
  EXPECT_NE(result.err.find("stopped after 2 pages"), std::string::npos) << result.err;
}

// FS k 1 draws in the Gothic font: with the Mincho file given for Gothic,
// the Gothic page is the Mincho page.
TEST(Fonts, KanjiTypefaceSelectsTheFont) {
  const std::string mincho = glyphs::find_font_file(glyphs::kMinchoFamily);
  ASSERT_FALSE(mincho.empty()) << "install fonts-ipafont-mincho";
  ASSERT_FALSE(glyphs::find_font_file(glyphs::kGothicFamily).empty()) << "install fonts-ipafont-gothic";
  const std::string kanji = "\x1C\x26\x34\x41\x3B\x7A\x1C\x2E\x0C";  // FS & 漢字 FS . FF
  const auto page = [&kanji](char typeface, std::vector<std::string> fonts) {
    TempDir dir;
    std::vector<std::string> args = {"--out", dir.dir(), "-ps", "3x1"};
    args.insert(args.end(), fonts.begin(), fonts.end());
    const auto result = view(args, std::string{'\x1C', '\x6B', typeface} + kanji);  // FS k n
    EXPECT_EQ(result.status, 0) << result.err;
    return read_file(dir.path("page-001.png"));
  };
  const std::string mincho_page = page('\x00', {});
  const std::string gothic_page = page('\x01', {});
  EXPECT_NE(mincho_page, gothic_page);
  EXPECT_EQ(page('\x01', {"--gothic", mincho}), mincho_page);
}

}  // namespace
}  // namespace kanaprint::view
