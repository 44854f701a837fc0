// SPDX-License-Identifier: Apache-2.0
// The trace: the sample job against its committed trace, and what single
// commands, characters and faults read as.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/in_memory.h"
#include "tests/support/process.h"
#include "printer/stream_parser.h"
#include "view/trace.h"

namespace kanaprint::view {
namespace {

using kanaprint::tests::hex;
using kanaprint::tests::run;
using kanaprint::tests::unhex;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Each item's words, joined by " | ".
std::string described(const std::string& stream) {
  const std::vector<std::uint8_t> bytes = bytes_of(stream);
  printer::StreamParser parser(bytes);
  printer::Item item;
  std::string out;
  TraceState state;
  while (parser.next(item)) {
    if (!out.empty()) out += " | ";
    out += describe_item(parser, item, state);
    state.follow(parser, item);
  }
  return out;
}

struct Case {
  const char* name;
  const char* in;  // hex
  const char* want;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // Characters.
    {"YenUnderJapanByDefault", "41 5C", "text \"A¥\""},
    {"BackslashUnderUsa", "1B 52 00 5C", "ESC R 0  international character set 0 USA | text \"\\\""},
    {"InitialiseBringsJapanBack", "1B 52 00 1B 40 5C",
     "ESC R 0  international character set 0 USA | ESC @  initialise printer | text \"¥\""},
    {"UnknownSetKeepsJapan", "1B 52 63 5C", "ESC R 99  international character set 99 unknown, ignored | text \"¥\""},
    {"GermanVariants", "1B 52 02 5B 7E", "ESC R 2  international character set 2 Germany | text \"Äß\""},
    {"HalfWidthKatakana", "A1 B1 DF", "text \"｡ｱﾟ\""},
    {"UpperControlCodeHasNoCharacter", "8A", "byte 8A has no character, ignored"},
    {"ByteE0HasNoCharacter", "41 E0 42", "text \"A\" | byte E0 has no character, ignored | text \"B\""},
    {"KanjiPairsInKanjiMode", "1C 26 30 21 34 41 1C 2E",
     "FS &  kanji mode on | kanji \"亜漢\" | FS .  kanji mode off"},
    {"PairsAreAsciiOutsideKanjiMode", "30 21", "text \"0!\""},
    {"KatakanaInKanjiModeIsSingle", "1C 26 B1 30 21", "FS &  kanji mode on | text \"ｱ\" | kanji \"亜\""},
    {"PairWithoutJisCharacter", "1C 26 2D 21 30 21",
     "FS &  kanji mode on | kanji 2D21 is no JIS X 0208 character | kanji \"亜\""},
    {"PairCutByLineFeed", "1C 26 30 0A", "FS &  kanji mode on | kanji 30 cut short: its second byte is missing | LF  line feed"},
    {"PairCutByTheEnd", "1C 26 30", "FS &  kanji mode on | kanji 30 cut short: its second byte is missing"},
    {"InitialiseEndsKanjiMode", "1C 26 1B 40 30 21", "FS &  kanji mode on | ESC @  initialise printer | text \"0!\""},

    // The set-up commands.
    {"Pitches", "1B 50 1B 4D 1B 67", "ESC P  pitch 10 cpi | ESC M  pitch 12 cpi | ESC g  pitch 15 cpi"},
    {"Spacings", "1B 2B 3B 1B 33 F9 1B 41 0C 1B 32",
     "ESC + 59  line spacing 59/360 inch | ESC 3 249  line spacing 249/180 inch | "
     "ESC A 12  line spacing 12/60 inch | ESC 2  line spacing 1/6 inch"},
    {"Typefaces", "1B 6B 01 1C 6B 01 1C 6B 05 1C 62 00",
     "ESC k 1  typeface 1 Sans serif | FS k 1  kanji typeface 1 Gothic | FS k 5  kanji typeface 5 unknown | "
     "FS b 0  kanji setting 0"},
    {"PageLengthInLines", "1B 43 47", "ESC C 71  page length 71 lines"},
    {"PageLengthInInches", "1B 43 00 16", "ESC C 0 22  page length 22 inches"},
    {"PageLengthPastTwentyTwoInches", "1B 41 9F 1B 43 2E 1B 32 1B 43 2E",
     "ESC A 159  line spacing 159/60 inch | "
     "ESC C 46  page length 46 lines of 954/360 inch, not within 22 inches, ignored | "
     "ESC 2  line spacing 1/6 inch | ESC C 46  page length 46 lines"},
    {"PageLengthOutOfRange", "1B 43 00 17 1B 43 80",
     "ESC C 0 23  page length 23 inches, out of range 1..22, ignored | "
     "ESC C 128  page length 128 lines, out of range 1..127, ignored"},
    {"Margins", "1B 6C 01 1B 51 50", "ESC l 1  left margin column 1 | ESC Q 80  right margin column 80"},
    {"TabStopsEndedByAStopNotAbove", "1B 44 08 10 05 41",
     "ESC D  horizontal tab stops at columns 8 16 (ended by 5, not above the stop before it) | text \"A\""},
    {"TabStopsCleared", "1B 44 00 1B 42 00", "ESC D  horizontal tab stops cleared | ESC B  vertical tab stops cleared"},
    {"ControlCodes", "09 0B 0D 0C 08 00",
     "HT  horizontal tab | VT  vertical tab | CR  carriage return | FF  form feed | BS  backspace | NUL  null, ignored"},

    // Commands with data: the data is never read as text or commands.
    {"BitImageDataIsNotALineFeed", "1B 2A 00 02 00 0A 1B 41",
     "ESC * 0  bit image, 8 dots at 60 dpi (single density), 2 columns (2 bytes of data) | text \"A\""},
    {"BitImageOfThreeBytesAColumn", "1B 2A 27 01 00 0A 0A 0A 41",
     "ESC * 39  bit image, 24 dots at 180 dpi (triple density), 1 column (3 bytes of data) | text \"A\""},
    // Hex density prints no dot right after one in the same row: here the
    // top dots of the second and third columns.
    {"HexDensityLeavesOutDotsBesideOthers", "1B 2A 28 03 00 80 00 01 80 00 00 80 00 01",
     "ESC * 40  bit image, 24 dots at 360 dpi (hex density), 3 columns (9 bytes of data); "
     "2 dots beside others are not printed"},
    {"HexDensityOfAlternateColumns", "1B 2A 28 03 00 80 00 00 00 00 00 80 00 00",
     "ESC * 40  bit image, 24 dots at 360 dpi (hex density), 3 columns (9 bytes of data)"},
    {"BitImageOfAModeThePrinterDoesNotHave", "1B 2A 05 01 00 FF 41",
     "ESC * 5  bit image mode 5, which the printer does not have: not printed (1 byte of data) | text \"A\""},
    // A band at 360 dpi as kanaprint-app prints it: the even rows, the step
    // of 1/360 inch, the odd rows, then the settings put back.
    {"PassesOfA360DpiBand", "1B 55 01 1B 2A 28 01 00 80 00 00 0D 1B 2B 01 0A 1B 2A 28 01 00 80 00 00 0D 1B 32 1B 55 00 0C",
     "ESC U 1  unidirectional printing on | "
     "ESC * 40  bit image, 24 dots at 360 dpi (hex density), 1 column (3 bytes of data) | CR  carriage return | "
     "ESC + 1  line spacing 1/360 inch | LF  line feed | "
     "ESC * 40  bit image, 24 dots at 360 dpi (hex density), 1 column (3 bytes of data) | CR  carriage return | "
     "ESC 2  line spacing 1/6 inch | ESC U 0  unidirectional printing off | FF  form feed"},
    {"ExtendedCommand", "1B 28 43 02 00 10 0E", "ESC ( C  page length in the set unit (2 bytes of data)"},
    {"RunLengthRaster", "1B 2E 01 0A 0A 01 10 00 FE 00 41", "ESC . 1  raster graphics (2 bytes of data) | text \"A\""},
    {"RasterOfAnotherCoding", "1B 2E 02 0A 0A 01 10 00 41",
     "ESC . 2  raster graphics (coding 2: its data is not followed and reads as what follows) | text \"A\""},
    {"Positions", "1B 24 0A 00 1B 5C FF FF",
     "ESC $ 10 0  absolute horizontal position 10/60 inch | ESC \\ 255 255  relative horizontal position -1/180 inch"},

    // Faults are shown, never skipped.
    {"UnknownCommand", "1B 7A 41", "ESC z  unknown command | text \"A\""},
    {"UnknownFsCommand", "1C 05", "FS ENQ  unknown command"},
    {"UnknownControlCode", "1D", "GS  unknown control code, ignored"},
    {"LoneEscAtTheEnd", "41 1B", "text \"A\" | ESC  cut off by the end of the stream"},
    {"PageLengthCutOff", "1B 43 00", "ESC C  cut off by the end of the stream"},
    {"TabStopsCutOff", "1B 44 08 10", "ESC D  cut off by the end of the stream"},
    {"BitImageCutOff", "1B 2A 27 02 00 01 02", "ESC *  cut off by the end of the stream"},
};

class TraceCase : public ::testing::TestWithParam<Case> {};

TEST_P(TraceCase, ReadsAsThePrinterDoes) {
  const Case& c = GetParam();
  EXPECT_EQ(described(unhex(c.in)), c.want) << "stream " << c.in;
}

INSTANTIATE_TEST_SUITE_P(Items, TraceCase, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Trace, UserKanjiDefinitionsAndTheirUse) {
  const auto define = [](const char* code) { return unhex(code) + std::string(72, '\x0F'); };
  const std::string stream = "\x1C\x26" + unhex("77 21") + define("1C 32 77 21") + unhex("77 21") +
                             define("1C 32 77 21") + define("1C 32 78 21") + "\x1B\x40" + define("1C 32 77 7E");
  EXPECT_EQ(described(stream),
            "FS &  kanji mode on | user kanji 77 21, not defined | "
            "FS 2  define user kanji 77 21 (72 bytes of data) | user kanji 77 21 | "
            "FS 2  redefine user kanji 77 21 (72 bytes of data) | "
            "FS 2  user kanji 78 21 is outside the user area 77 21..77 7E, ignored (72 bytes of data) | "
            "ESC @  initialise printer | FS 2  define user kanji 77 7E (72 bytes of data)");
}

std::string trace_text(const std::string& stream) {
  kanaprint::tests::MemoryStream out;
  write_trace(kanaprint::tests::bytes_of(stream), out.get());
  return out.text();
}

TEST(Trace, LineHoldsOffsetBytesAndWords) {
  EXPECT_EQ(trace_text(unhex("41 42 1B 2B 3B 0A")),
            "000000  41 42                     text \"AB\"\n"
            "000002  1B 2B 3B                  ESC + 59  line spacing 59/360 inch\n"
            "000005  0A                        LF  line feed\n");
}

TEST(Trace, LongImageDataIsShownByItsFirstBytes) {
  std::string stream = unhex("1B 4B 00 01");  // 256 columns of one byte
  stream += std::string(256, '\x55');
  const std::string text = trace_text(stream);
  EXPECT_NE(text.find("55 55 ...  ESC K  bit image 60 dpi (256 bytes of data)\n"), std::string::npos) << text;
}

TEST(Trace, SampleJobMatchesItsCommittedTrace) {
  kanaprint::tests::Run job;
  job.stdin_path = kanaprint::tests::examples_path() + "/sample.euc-jp.txt";
  const auto printed = run(job);
  ASSERT_EQ(printed.status, 0) << printed.err;

  kanaprint::tests::Run view;
  view.program = KANAPRINT_VIEW_BINARY;
  view.args = {"--trace"};
  view.input = printed.out;
  const auto traced = run(view);
  ASSERT_EQ(traced.status, 0) << traced.err;
  const std::string want = kanaprint::tests::read_file(std::string(KANAPRINT_VIEW_TESTS_DIR) + "/sample-job.trace");
  EXPECT_EQ(traced.out, want) << "the job's bytes: " << hex(printed.out);
}

}  // namespace
}  // namespace kanaprint::view
