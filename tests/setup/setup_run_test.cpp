// SPDX-License-Identifier: Apache-2.0
// The set-up sequence through the executable: the options that reach it,
// and the sequence at the head of the job's output.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/process.h"

namespace kanaprint {
namespace {

using testing::hex;
using testing::unhex;

constexpr const char* kTabStops =
    "1B 44 08 10 18 20 28 30 38 40 48 50 58 60 68 70 78 80 88 90 98 A0 A8 B0 B8 C0 C8 D0 D8 "
    "E0 E8 F0 F8 00 00 "
    "1B 42 08 10 18 20 28 30 38 40 48 50 58 60 68 70 78 80 00";
constexpr const char* kEmptyJobEnd = "0C 1B 40";  // the form feed of the one copy, ESC @

struct Case {
  const char* name;
  std::vector<std::string> args;
  const char* want;  // the commands before the tab stops
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"Default", {}, "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"FontSizeSetsSpacing", {"-fs", "6", "10"},
     "1B 4D 1B 2B 4B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 60"},
    {"SpecialB5", {"-fc", "1", "-ps", "B5", "-sp", "1"},
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 3D 1B 6C 01 1B 51 45"},
    {"SpecialLtAt11", {"-sp", "1", "-ps", "lt", "-ls", "11"},
     "1B 50 1B 2B 37 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 47 1B 6C 01 1B 51 53"},
    {"SpecialNegativeSpacing", {"-ls", "-12", "-sp", "1"},
     "1B 50 1B 2B C5 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 B9 1B 6C 01 1B 51 50"},
    {"NoLinesInInches", {"-sp", "1", "-ps", "4x1", "-ls", "100"},
     "1B 50 1B 33 F9 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 01 1B 6C 01 1B 51 26"},
    {"ZeroSpacingInInches", {"-sp", "1", "-ls", "0.1"},
     "1B 50 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 00 0B 1B 6C 01 1B 51 50"},
    {"HugeSpacing", {"-ls", "1e9"},
     "1B 50 1B 2B 3C 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 50"},
    {"NaNSpacingAndWidth", {"-ls", "nan", "-fs", "nan", "10"},
     "1B 67 1B 2B 00 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 02 1B 51 79"},
    {"EnormousPaper", {"-ps", "1e300x5", "-sp", "1"},
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 43 1E 1B 6C 01 1B 51 FF"},
    {"TypefacesAndCharset", {"-fa", "12", "-fk", "3", "-cs", "0"},
     "1B 50 1B 2B 3B 1B 6B 00 1C 6B 03 1C 62 00 1B 52 00 1B 6C 01 1B 51 50"},
    {"Margins", {"-pm", "0", "0", "300", "5"},
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 76 1B 51 76"},
    {"LtRightMargin127", {"-ps", "LT", "-pm", "5", "14", "5", "127"},
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 22"},
    {"UnknownPaperIsA3", {"-ps", "Letter"},
     "1B 50 1B 2B 3B 1B 6B 02 1C 6B 00 1C 62 00 1B 52 08 1B 6C 01 1B 51 72"},
};

class SetupRunTest : public ::testing::TestWithParam<Case> {};

TEST_P(SetupRunTest, JobBeginsWithTheSequence) {
  const Case& c = GetParam();
  testing::Run run;
  run.args = c.args;
  const testing::Result result = testing::run(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(hex(result.out), hex(unhex(c.want) + unhex(kTabStops) + unhex(kEmptyJobEnd)));
}

std::string case_name(const ::testing::TestParamInfo<Case>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Options, SetupRunTest, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace kanaprint
