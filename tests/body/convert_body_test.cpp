// SPDX-License-Identifier: Apache-2.0
// The body converter: whole inputs to printer bytes, as tables of hex bytes.
// Every case is also fed a byte at a time and written through each kind of
// writer, which must not change a byte, and run through the executable.
#include "body/convert_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/body/body_run.h"
#include "tests/support/job_bytes.h"
#include "tests/support/process.h"

namespace kanaprint {
namespace {

using tests::hex;
using tests::unhex;

using tests::bytes_of;

// Converts `in` with the writer in `mode`, feeding pieces of `piece` bytes
// (0: all at once). Returns the body.
std::string convert(int code, int filter_mode, const std::string& in,
                    BodyWriter::Mode mode = BodyWriter::Mode::Hold, std::size_t piece = 0) {
  return tests::run_converter(code, filter_mode, bytes_of(in), mode, [piece] { return piece; });
}

struct Case {
  const char* name;
  int code;
  int filter_mode;
  const char* in;
  const char* want;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // EUC-JP, the default
    {"KanjiRunIsFramed", 0, 0, "41 B0 A1 0A", "41 1C 26 30 21 1C 2E 0A"},
    {"KanjiThenKatakanaGetsOffTwice", 0, 0, "B0 A1 8E B1 0A", "1C 26 30 21 1C 2E B1 1C 2E 0A"},
    {"OtherEscapeLosesItsEsc", 0, 0, "1B 5B 31 6D 0A", "5B 31 6D 0A"},
    {"EmptyInput", 0, 0, "", ""},
    {"FormFeedIsOrdinary", 0, 0, "41 0C 42 0A", "41 0C 42 0A"},
    {"FfAndNulPassThrough", 0, 0, "41 FF 00 42 0A", "41 FF 00 42 0A"},
    {"EveryLineCarriesItsOwnKanjiOn", 0, 0, "B0 A1 0A B0 A1 0A",
     "1C 26 30 21 1C 2E 0A 1C 26 30 21 1C 2E 0A"},
    {"Ss3NeverTakesTheLineFeed", 0, 0, "1B 24 8F 0A", "24 0A"},
    {"TornLeadKeepsTheLineFeed", 0, 0, "B0 0A 41 0A", "0A 41 0A"},
    {"Ss2LineFeedEndsTheLine", 0, 0, "8E 0A 41 0A", "1C 2E 0A 41 0A"},
    {"JisX0212Vanishes", 0, 0, "8F A2 AF 41", "41"},
    {"TornLeadAlone", 0, 0, "B0 0A", "0A"},
    {"Ss3StopsBeforeTheLineFeed", 0, 0, "41 8F 0A", "41 0A"},
    {"SevenBitKatakanaNotRaised", 0, 0, "1B 28 49 31 0A", "1C 2E 31 0A"},
    // A last line without a line feed is kept, without a line feed.
    {"LastLineKept", 0, 0, "41 42", "41 42"},
    {"LastKanjiLineClosed", 0, 0, "B0 A1", "1C 26 30 21 1C 2E"},
    {"LastLineAfterLines", 0, 0, "41 0A 42", "41 0A 42"},
    {"LastLineTornLead", 0, 0, "41 B0", "41"},
    {"LastLineHeldEscIsDropped", 0, 0, "41 1B 24", "41 24"},
    {"LastLineKatakanaThenAscii", 0, 0, "8E B1 41", "1C 2E B1 1C 2E 41"},
    {"LastLoneSs2", 0, 0, "8E", "1C 2E"},  // SS2 takes the line feed, which is left out
    {"LastLineTornLeadAfterALine", 0, 0, "41 0A B0", "41 0A"},
    // Shift_JIS
    {"SjisKanji", 1, 0, "88 9F 0A", "1C 26 30 21 1C 2E 0A"},
    {"SjisTornLead", 1, 0, "88 0A", "0A"},
    {"SjisKatakanaUnframed", 1, 0, "B1 0A", "B1 0A"},
    {"SjisKatakanaLetter", 1, 0, "83 41", "1C 26 25 22 1C 2E"},  // last line
    {"SjisSevenBitKatakanaNotRaised", 1, 0, "1B 28 49 31 0A", "1C 2E 31 0A"},
    // A two-byte character is sent only when both bytes of its JIS form are
    // 21..7E. Otherwise its lead byte is dropped, and the byte after it is
    // read again when it is below 80, or dropped with the lead: text in the
    // wrong encoding (UTF-8 above all) never puts a control code inside a
    // kanji run.
    {"EucSecondByteGivingLineFeed", 0, 0, "41 B0 8A 42 0A", "41 42 0A"},
    {"EucSecondByteGivingLineFeedAtTheEnd", 0, 0, "B0 8A 41 0A", "41 0A"},
    {"EucSecondByteGivingEscInARun", 0, 0, "B0 A1 B0 9B 42 0A", "1C 26 30 21 1C 2E 42 0A"},
    {"EucSecondByteGivingEscBeforeARun", 0, 0, "B0 9B B0 A1 0A", "1C 26 30 21 1C 2E 0A"},
    {"EucEscAfterALeadIsAnEsc", 0, 0, "30 AD 1B 5B 31 6D 0A", "30 5B 31 6D 0A"},
    {"EucDesignationAfterALead", 0, 0, "B0 1B 24 42 B0 A1 0A", "1C 26 1C 26 30 21 1C 2E 0A"},
    {"EucBlankAfterALead", 0, 0, "B0 20 41 0A", "20 41 0A"},
    {"EucSecondBytesFfDelAnd8C", 0, 0, "B0 FF B0 7F B0 8C 0A", "7F 0A"},
    {"EucSevenBitSecondByteIsACharacter", 0, 0, "B0 41 0A", "1C 26 30 41 1C 2E 0A"},
    {"EucLeadBeforeSs2", 0, 0, "B0 8E B1 0A", "0A"},  // SS2 goes with the lead, B1 before the line feed
    {"Utf8CharacterReadAsEuc", 0, 0, "E5 8C 97 0A", "97 0A"},  // 北
    {"Utf8LineReadAsEuc", 0, 0,  // 北海道の医者: 1C 26 65 0C ... before
     "E5 8C 97 E6 B5 B7 E9 81 93 E3 81 AE E5 8C BB E8 80 85 0A",
     "97 1C 26 66 35 37 69 1C 2E 81 93 1C 26 2E 65 1C 2E 8C 1C 26 3B 68 1C 2E 80 85 0A"},
    {"SjisTrailBelow40", 1, 0, "81 3B 41 42 43 0A", "3B 41 42 43 0A"},
    {"SjisTrailGivingEsc", 1, 0, "81 3A 41 0A", "3A 41 0A"},
    {"SjisTrailGivingLineFeed", 1, 0, "88 29 0A", "29 0A"},
    {"SjisTrailGivingFormFeed", 1, 0, "81 2B 0A", "2B 0A"},
    {"SjisTrailNul", 1, 0, "88 00 0A", "00 0A"},
    {"SjisTrailAboveFcInARun", 1, 0, "88 9F 88 FD 41 0A", "1C 26 30 21 1C 2E 41 0A"},
    {"SjisTrail7FIsCell60", 1, 0, "88 7F 0A", "1C 26 2F 60 1C 2E 0A"},
    {"SjisTrailFfAtTheLineEnd", 1, 0, "88 FF 0A", "0A"},
    // JIS
    {"JisDesignations", 2, 0, "1B 24 42 30 21 1B 28 42 0A", "1C 26 30 21 1C 2E 0A"},
    {"JisFourByteDesignation", 2, 0, "1B 24 28 51 30 21 1B 28 42 0A", "1C 26 30 21 1C 2E 0A"},
    {"Jis1990Designation", 2, 0, "1B 26 40 1B 24 42 30 21 1B 28 4A 0A", "1C 26 30 21 1C 2E 0A"},
    {"JisFourByteNeverTakesTheLineFeed", 2, 0, "41 1B 24 28 0A 42 0A", "41 24 28 0A 42 0A"},
    {"JisLoneAmpersandAtLosesItsEsc", 2, 0, "1B 26 40 1B 24 40 30 21 0A", "26 40 1C 26 30 21 0A"},
    {"JisOldKanjiDesignation", 2, 0, "1B 24 40 30 21 1B 28 4A 0A", "1C 26 30 21 1C 2E 0A"},
    {"JisSevenBitKatakanaRaised", 2, 0, "1B 28 49 31 1B 28 42 0A", "1C 2E B1 1C 2E 0A"},
    {"JisKatakanaEndsWithTheLine", 2, 0, "1B 28 49 31 0A 31 0A", "1C 2E B1 0A 31 0A"},
    {"JisKatakanaOnlyInItsRange", 2, 0, "1B 28 49 20 21 5F 60 0A", "1C 2E 20 A1 DF 60 0A"},
    {"JisKatakanaSurvivesAStrayEsc", 2, 0, "1B 28 49 1B 31 0A", "1C 2E B1 0A"},
    {"JisKatakanaEndsAtKanji", 2, 0, "1B 28 49 31 1B 24 42 31 0A", "1C 2E B1 1C 26 31 0A"},
    {"JisKatakanaEndsAtRoman", 2, 0, "1B 28 49 31 1B 28 4A 31 0A", "1C 2E B1 1C 2E 31 0A"},
    {"JisKatakanaKeptOverUnknownEscape", 2, 0, "1B 28 49 1B 5B 31 0A", "1C 2E DB B1 0A"},
    {"JisEscCutOffByTheLastLine", 2, 0, "41 1B 28", "41 28"},
    {"JisFourByteCutOffByTheLastLine", 2, 0, "41 1B 24 28", "41 24 28"},
    {"EucKatakanaNotRaised", 0, 0, "8E 31 0A", "1C 2E 31 1C 2E 0A"},
    // Filter mode 1: hex and raw lines
    {"HexLine", 0, 1, "2E 68 31 42 34 30 0A", "1B 40"},
    {"HexLineOddDigits", 0, 1, "2E 48 31 62 34 0A", ""},
    {"HexLineWithCarriageReturn", 0, 1, "2E 68 31 42 34 30 0D 0A", ""},
    {"HexLineBadDigitSpoilsIt", 0, 1, "2E 68 34 31 34 67 0A", ""},
    {"HexLineBadDigit", 0, 1, "2E 68 31 42 34 47 0A", ""},
    {"HexLineEmpty", 0, 1, "2E 68 0A", ""},
    {"RawLine", 0, 1, "5C 1B 40 0A", "1B 40 0A"},
    {"DotOtherIsText", 0, 1, "2E 78 0A", "2E 78 0A"},
    {"DotOtherIsConverted", 0, 1, "2E 78 B0 A1 0A", "2E 78 1C 26 30 21 1C 2E 0A"},
    {"LoneDotIsText", 0, 1, "2E 0A", "2E 0A"},
    {"LastHexLineOddDigits", 0, 1, "2E 68 31 42 34", ""},
    {"LastHexLine", 0, 1, "2E 68 31 42 34 30", "1B 40"},
    {"LastHexLineAfterALine", 0, 1, "41 0A 2E 68 34 32", "41 0A 42"},
    {"LastLoneBackslash", 0, 1, "5C", ""},
    {"LastLoneBackslashAfterALine", 0, 1, "41 0A 5C", "41 0A"},
    {"LastRawLine", 0, 1, "5C 41 42", "41 42"},
    {"LastLoneDot", 0, 1, "2E", "2E"},
    {"HexLinesAmongText", 0, 1, "41 0A 2E 68 34 31 0A 42 0A", "41 0A 41 42 0A"},
    {"HexAndRawAreTextInMode0", 0, 0, "2E 68 34 31 0A 5C 41 0A", "2E 68 34 31 0A 5C 41 0A"},
    {"HexAndRawAreTextInMode2", 0, 2, "2E 68 34 31 0A 5C 41 0A", "2E 68 34 31 0A 5C 41 0A"},
    // An unknown kanji code writes no text at all; hex and raw lines still count.
    {"UnknownCodeOnlyHexAndRaw", 3, 1, "41 0A 2E 68 34 31 0A 5C 42 0A 43", "41 42 0A"},
    {"UnknownCodeEmpty", 3, 0, "41 0A 42", ""},
    {"UnknownCodeWritesNoText", 3, 0, "41 B0 A1 0A 42", ""},
    {"UnknownCodeKeepsHexAndRawOnly", 3, 1, "41 0A 2E 68 34 31 0A 5C 42 0A", "41 42 0A"},
};

class ConvertBodyTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConvertBodyTest, Converts) {
  const Case& c = GetParam();
  EXPECT_EQ(hex(convert(c.code, c.filter_mode, unhex(c.in))), hex(unhex(c.want)));
}

TEST_P(ConvertBodyTest, SameBytesFedByteByByteAndStreamed) {
  const Case& c = GetParam();
  const std::string want = unhex(c.want);
  EXPECT_EQ(hex(convert(c.code, c.filter_mode, unhex(c.in), BodyWriter::Mode::Hold, 1)), hex(want));
  EXPECT_EQ(hex(convert(c.code, c.filter_mode, unhex(c.in), BodyWriter::Mode::Stream, 1)), hex(want));
  EXPECT_EQ(hex(convert(c.code, c.filter_mode, unhex(c.in), BodyWriter::Mode::Discard)), "");
}

TEST_P(ConvertBodyTest, ThroughTheExecutable) {
  const Case& c = GetParam();
  const auto r = tests::run({.args = {"-fc", std::to_string(c.code), "-fm",
                                        std::to_string(c.filter_mode)},
                               .input = unhex(c.in)});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(hex(r.out), hex(tests::default_prologue() + unhex(c.want) + unhex("0C 1B 40")));
}

INSTANTIATE_TEST_SUITE_P(Table, ConvertBodyTest, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

std::string read_example(const char* name) {
  return tests::read_file(tests::examples_path() + "/" + name);
}

// UTF-8 text, the commonest mistake, read as EUC-JP or Shift_JIS: no kanji
// run holds a control code, and the text's own line feeds and form feeds
// are all the body has.
TEST(PairRule, Utf8TextInTheWrongEncoding) {
  const std::string utf8 = read_example("sample.utf8.txt") + "\x0C" + read_example("sample.utf8.txt");
  ASSERT_GT(utf8.size(), 2u);
  for (const int code : {0, 1}) {
    const std::string body = convert(code, 0, utf8);
    EXPECT_EQ(tests::control_in_kanji_run(bytes_of(body)), std::string::npos) << code;
    for (const char c : {'\n', '\x0C'})
      EXPECT_EQ(std::count(body.begin(), body.end(), c), std::count(utf8.begin(), utf8.end(), c))
          << code << " " << static_cast<int>(c);
  }
}

// Lines far beyond any buffer are held whole, whatever the pieces.
TEST(ConvertBody, HugeLinesAreConvertedWhole) {
  std::string in, want = "\x1C\x26";
  for (int i = 0; i < 300000; ++i) in += "\xB0\xA1", want += "\x30\x21";
  in += "\n";
  want += "\x1C\x2E\n";
  for (std::size_t piece : {std::size_t{0}, std::size_t{4095}, std::size_t{65537}}) {
    EXPECT_EQ(convert(0, 0, in, BodyWriter::Mode::Hold, piece), want) << piece;
    EXPECT_EQ(convert(0, 0, in, BodyWriter::Mode::Stream, piece), want) << piece;
  }
  const std::string hex_line = ".h" + std::string(400000, 'A') + "\n";
  EXPECT_EQ(convert(0, 1, hex_line), std::string(200000, '\xAA'));
}

// Lines of every length and kind among hex and raw lines: each text ends
// on a line feed where the next line may be a hex or a raw line, and its
// last bytes (a lead or SS2 before the line feed, an ESC just before it,
// kanji up to it) are converted whole as they are a byte at a time.
TEST(ConvertBody, TextBeforeHexAndRawLinesAsFedByteByByte) {
  static const char* const kEnds[] = {"", "\xB0\xA1", "\xB0", "\x8E", "\x8E\xB1", "\x8F\xA2", "\x1B",
                                      "\x1B$", "\x1B$B", "\x88\x9F", "\x88", "\xB1"};
  std::mt19937 rng(20270103);
  for (int round = 0; round < 200; ++round) {
    std::string in;
    while (in.size() < 3000) {
      switch (rng() % 4) {
        case 0: in += "\\raw \x1B@\xB0\n"; continue;
        case 1: in += ".h4142\n"; continue;
        default: break;
      }
      for (std::size_t n = rng() % 300; n != 0; --n) {
        const unsigned kind = static_cast<unsigned>(rng() % 8);
        if (kind < 3) in += static_cast<char>(0x20 + rng() % 0x5F);
        else if (kind < 5) in += "\xB0\xA1";
        else if (kind < 6) in += "\x88\x9F";
        else in += static_cast<char>(rng() % 256);
      }
      in += kEnds[rng() % std::size(kEnds)];
      in += '\n';
    }
    const std::string want = convert(round % 2, 1, in, BodyWriter::Mode::Hold, 1);
    ASSERT_EQ(hex(convert(round % 2, 1, in)), hex(want)) << hex(in);
    std::mt19937 cuts(static_cast<unsigned>(round));
    ASSERT_EQ(hex(tests::run_converter(round % 2, 1, bytes_of(in), BodyWriter::Mode::Stream,
                                       [&cuts] { return 1 + cuts() % 400; })),
              hex(want))
        << hex(in);
  }
}

// Runs of ESC long enough to cross the pieces, after single bytes, after a
// kanji and after bytes that take the next ones, followed by what may make
// a sequence of them or end the run: fed in pieces of any size, and cut
// where the run begins, they print as fed a byte at a time.
TEST(ConvertBody, RunsOfEscAcrossPiecesAsFedByteByByte) {
  static const char* const kBefore[] = {"A",        "\xB0\xA1", "\x88\x9F", "\xB0",
                                        "\x88",     "\x8E",     "\x8F",     "\x1B\x8F"};
  static const char* const kAfter[] = {"$B\xB0\xA1", "$B", "(J", "(I1", "A", "\xB0\xA1", "\x88\x9F",
                                       "\x8E\xB1", "\xB1", "&@\x1B$B", "A$B", "\n"};
  std::mt19937 cuts(20270104);
  for (int code = 0; code < 2; ++code) {
    for (const char* before : kBefore) {
      for (const char* after : kAfter) {
        for (const std::size_t run : {std::size_t{1}, std::size_t{700}, std::size_t{40000}}) {
          const std::string in = std::string(before) + std::string(run, '\x1B') + after + "B\n";
          const std::string want = convert(code, 0, in, BodyWriter::Mode::Hold, 1);
          ASSERT_EQ(hex(convert(code, 0, in)), hex(want)) << code << " " << hex(before) << " " << hex(after);
          ASSERT_EQ(hex(tests::run_converter(code, 0, bytes_of(in), BodyWriter::Mode::Stream,
                                             [&cuts] { return 1 + cuts() % 3000; })),
                    hex(want))
              << code << " " << hex(before) << " " << hex(after) << " run " << run;
          bool first = true;
          const std::size_t cut = std::strlen(before);
          ASSERT_EQ(hex(tests::run_converter(code, 0, bytes_of(in), BodyWriter::Mode::Stream,
                                             [&] { return std::exchange(first, false) ? cut : 1 + cuts() % 3000; })),
                    hex(want))
              << code << " " << hex(before) << " " << hex(after) << " run " << run << ", cut after the first";
        }
      }
    }
  }
}

// The sample text in its three encodings gives one body, and that body read
// back as the printer would read it is the text.

// EUC-JP and JIS frame half-width katakana runs with KANJI OFF, Shift_JIS
// does not; every other line is the same in all three.
TEST(ConvertBody, SampleGivesOneBodyInEveryEncoding) {
  const std::string utf8 = read_example("sample.utf8.txt");
  ASSERT_FALSE(utf8.empty());
  const std::string euc = convert(0, 0, read_example("sample.euc-jp.txt"));
  const std::string sjis = convert(1, 0, read_example("sample.sjis.txt"));
  EXPECT_EQ(hex(convert(2, 0, read_example("sample.jis.txt"))), hex(euc));
  EXPECT_EQ(tests::euc_sjis_difference(utf8, euc, sjis), "");
  EXPECT_EQ(tests::iconv_convert("UTF-8", "EUC-JP", tests::body_to_euc(euc)), utf8);
  EXPECT_EQ(tests::iconv_convert("UTF-8", "EUC-JP", tests::body_to_euc(sjis)), utf8);
}

}  // namespace
}  // namespace kanaprint
