// SPDX-License-Identifier: Apache-2.0
// What the text path hands the job: each character as the printer holds it,
// the same whatever the input encoding; stand-ins, geta marks and left-out
// controls counted; the pages chosen, the last page without a blank one
// after it, and nothing at all for an empty document.
#include "text/text_converter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "printer/page_layout.h"
#include "tests/support/process.h"

namespace kanaprint::text {
namespace {

using kanaprint::tests::bytes_of;
using kanaprint::tests::hex;
using kanaprint::tests::unhex;

constexpr printer::Paper kA4 = {2976, 4209};

struct Converted : TextConverter::Output {
  bool begun = false;
  std::string euc;
  std::vector<std::size_t> pages;
  void begin() override { begun = true; }
  bool text(std::span<const std::uint8_t> bytes) override {
    euc.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
  void page_done(std::size_t number) override { pages.push_back(number); }
  bool commands(std::span<const std::uint8_t>) override { return false; }  // no text here holds any
  TextCounts counts;
  std::optional<Encoding> encoding;
};

Converted convert(const std::string& text, std::optional<Encoding> encoding = std::nullopt,
                  std::vector<PageRange> ranges = {}, std::size_t piece = 4096) {
  static const std::string prologue = kanaprint::tests::default_prologue();
  Converted out;
  TextConverter::Settings s;
  s.encoding = encoding;
  s.pages = std::move(ranges);
  s.paper = kA4;
  s.prologue = bytes_of(prologue);
  TextConverter converter(s, out);
  const auto bytes = bytes_of(text);
  for (std::size_t at = 0; at < bytes.size(); at += piece) converter.feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
  converter.finish();
  out.counts = converter.counts();
  out.encoding = converter.encoding();
  return out;
}

struct Case {
  const char* name;
  Encoding encoding;
  const char* in;
  const char* want;  // EUC-JP
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr Encoding kUtf8 = Encoding::kUtf8, kEuc = Encoding::kEucJp, kSjis = Encoding::kShiftJis,
                   kJis = Encoding::kJis;

const Case kCases[] = {
    // Characters the printer holds, as themselves.
    {"AsciiKanjiKana", kUtf8, "41 E6 97 A5 EF BD B1 0A", "41 C6 FC 8E B1 0A"},
    {"YenSignAndBackslashAre5C", kUtf8, "C2 A5 5C", "5C 5C"},
    {"IdeographicSpaceIsAKanji", kUtf8, "E3 80 80 41", "A1 A1 41"},
    // The same character under another code.
    {"FullwidthTildeIsTheWaveDash", kUtf8, "EF BD 9E", "A1 C1"},
    {"FullwidthHyphenMinusIsTheMinusSign", kUtf8, "EF BC 8D", "A1 DD"},
    {"OhmSignIsOmega", kUtf8, "E2 84 A6", "A6 B8"},
    {"CompatibilityKanjiIsItsKanji", kUtf8, "EF A7 9C", "CE B4"},  // U+F9DC is 隆
    // Stand-ins, the same from every encoding.
    {"CircledDigitUtf8", kUtf8, "E2 91 A0", "28 31 29"},
    {"CircledDigitEuc", kEuc, "AD A1", "28 31 29"},
    {"CircledDigitSjis", kSjis, "87 40", "28 31 29"},
    {"RomanNumeralFour", kSjis, "87 57", "49 56"},
    {"LimitedCompany", kEuc, "AD EA", "28 B3 F4 29"},  // ㈱ is (株)
    {"NumeroSign", kUtf8, "E2 84 96", "4E 6F 2E"},
    {"TelephoneSign", kSjis, "87 84", "54 45 4C"},
    {"EraNameHeisei", kUtf8, "E3 8D BB", "CA BF C0 AE"},
    {"SquareMillimetre", kEuc, "AD D0", "6D 6D"},
    {"AccentedLetterIsItsBase", kUtf8, "72 C3 A9 73 75 6D C3 A9", "72 65 73 75 6D 65"},
    {"AccentedLetterFromJisX0212", kEuc, "8F AB B1", "65"},
    {"CopyrightSignFromJisX0212", kEuc, "8F A2 ED", "28 43 29"},
    {"CopyrightSignFromJisX0212InJis", kJis, "1B 24 28 44 22 6D 1B 28 42", "28 43 29"},
    {"NoBreakAndTypographicSpaces", kUtf8, "41 C2 A0 E2 80 83 42", "41 20 20 42"},
    {"CombiningAccentLeavesItsLetter", kUtf8, "65 CC 81", "65"},
    {"VoicedMarkJoinsItsKana", kUtf8, "E3 81 8B E3 82 99 E3 83 8F E3 82 9A", "A4 AC A5 D1"},  // が パ
    {"VoicedMarkAloneIsTheSpacingOne", kUtf8, "41 E3 82 99", "41 A1 AB"},
    // Invisible format characters: nothing.
    {"ZeroWidthSpaceAndJoiners", kUtf8, "41 E2 80 8B E2 80 8C E2 80 8D 42", "41 42"},
    {"ByteOrderMarkAnywhere", kUtf8, "EF BB BF 41 EF BB BF", "41"},
    {"SoftHyphenAndVariationSelector", kUtf8, "41 C2 AD E8 91 9B F3 A0 84 80", "41 B3 EB"},
    // Geta marks: one for each character nothing stands in for.
    {"EmojiIsGeta", kUtf8, "F0 9F 8D A3 0A", "A2 AE 0A"},
    {"InvalidBytesAreGeta", kUtf8, "FF 41", "A2 AE 41"},
    {"KanjiOutsideJisX0208IsGeta", kUtf8, "E9 AB 99", "A2 AE"},  // 髙
    {"IbmKanjiFromSjisIsGeta", kSjis, "EE E0", "A2 AE"},          // 髙 in the NEC-selected IBM rows
    {"UserDefinedAreaIsGeta", kSjis, "F0 40", "A2 AE"},
    {"UndefinedEucCodeIsGeta", kEuc, "A2 AF", "A2 AE"},
    // Controls: only HT, LF, FF and CR reach the printer.
    {"KeptControls", kUtf8, "41 09 42 0D 0A", "41 09 42 0D 0A"},
    {"C0ControlsLeftOut", kUtf8, "41 00 07 0E 13 18 1B 1C 7F 42", "41 42"},
    {"C1ControlsLeftOut", kUtf8, "41 C2 85 C2 9B 42", "41 42"},
    {"C0ControlsLeftOutEuc", kEuc, "41 13 0E 18 07 7F 0B 42", "41 42"},
    {"C0ControlsLeftOutSjis", kSjis, "41 13 0E 18 07 7F 0B 42", "41 42"},
    {"C0ControlsLeftOutJis", kJis, "41 13 18 07 7F 0B 1B 24 42 30 21 1B 28 42 42", "41 B0 A1 42"},
    {"EscFromJisTextNeverReachesThePrinter", kJis, "1B 5B 31 6D", "5B 31 6D"},
    {"LineSeparatorIsALineFeed", kUtf8, "41 E2 80 A8 42", "41 0A 42"},
};

class ConverterTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConverterTest, GivesWhatThePrinterHolds) {
  const Case& c = GetParam();
  EXPECT_EQ(hex(convert(unhex(c.in), c.encoding).euc), hex(unhex(c.want)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConverterTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Converter, EveryRowOfTheSubstitutionTablePrints) {
  // Whatever stands in for a character is made of characters the printer
  // holds: no stand-in is itself counted, nor a geta mark.
  for (char32_t c = 0x80; c < 0x30000; ++c) {
    std::string utf8;
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x800) {
      utf8 = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      utf8 = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
              static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    const Converted out = convert(utf8, Encoding::kUtf8);
    ASSERT_LE(out.counts.substituted + out.counts.geta + out.counts.controls, 1u) << std::hex << unsigned{c};
  }
}

TEST(Converter, CountsWhatItCouldNotPrintAsItStands) {
  const Converted out = convert(unhex("E2 91 A0 E2 91 A0 E2 91 A1 F0 9F 8D A3 07 C3 A9 0A"), Encoding::kUtf8);
  EXPECT_EQ(out.counts.substituted, 4u);
  EXPECT_EQ(out.counts.geta, 1u);
  EXPECT_EQ(out.counts.controls, 1u);
  EXPECT_EQ(out.counts.substituted_examples[0], U'①');
  EXPECT_EQ(out.counts.substituted_examples[1], U'②');
  EXPECT_EQ(out.counts.substituted_examples[2], U'é');
  EXPECT_EQ(out.counts.geta_examples[0], char32_t{0x1F363});
}

TEST(Converter, SplitsOfTheInputGiveTheSameText) {
  const std::string text = kanaprint::tests::read_file(kanaprint::tests::examples_path() + "/sample.utf8.txt");
  const std::string whole = convert(text).euc;
  EXPECT_EQ(whole, kanaprint::tests::iconv_convert("EUC-JP", "UTF-8", text));
  for (const std::size_t piece : {1u, 2u, 3u, 7u, 100u}) EXPECT_EQ(convert(text, std::nullopt, {}, piece).euc, whole) << piece;
}

// Pages: a text of `pages` pages of 71 lines (a page at the default
// spacing on A4), each line naming its page.
std::string paged_text(int pages, const char* end = "") {
  std::string text;
  for (int p = 1; p <= pages; ++p)
    for (int line = 1; line <= 71; ++line) text += "page " + std::to_string(p) + " line " + std::to_string(line) + "\n";
  return text + end;
}

struct PageCase {
  const char* name;
  const char* text;  // hex
  const char* want;  // hex
  std::size_t pages;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

const PageCase kPageCases[] = {
    {"EmptyDocumentPrintsNothing", "", "", 0},
    {"WhiteSpaceAlonePrintsNothing", "0A 0A 0C 20 0D 0A 0C", "", 0},
    {"ControlsAlonePrintNothing", "07 EF BB BF 00", "", 0},
    {"FormFeedThatEndsTheTextEndsItsPage", "41 0A 0C", "41 0A", 1},
    {"WhiteSpaceAfterItGoesToo", "41 0A 0C 0A 20 0A", "41 0A", 1},
    {"BlankPagesAtTheEndGoToo", "41 0C 0C 0A", "41", 1},
    {"FormFeedsBetweenPagesStay", "41 0C 0C 42 0A", "41 0C 0C 42 0A", 3},
    {"LeadingFormFeedsStay", "0C 41", "0C 41", 2},
    {"LineEndsStay", "41 0A 0A", "41 0A 0A", 1},
};

class PageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageTest, EndsPages) {
  const PageCase& c = GetParam();
  const Converted out = convert(unhex(c.text), Encoding::kUtf8);
  EXPECT_EQ(hex(out.euc), hex(unhex(c.want)));
  EXPECT_EQ(out.pages.size(), c.pages);
  EXPECT_EQ(out.begun, c.pages != 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageTest, ::testing::ValuesIn(kPageCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Pages, ALinePastThePageLengthThatEndsTheTextEndsItsPage) {
  const Converted out = convert(paged_text(2));
  EXPECT_EQ(out.pages.size(), 2u);
  EXPECT_EQ(out.euc, paged_text(2).substr(0, paged_text(2).size() - 1));  // the last line feed ends page 2
}

TEST(Pages, ChosenPagesStartAtTheTopOfForm) {
  const std::string text = paged_text(5);
  const Converted out = convert(text, std::nullopt, {{2, 3}});
  ASSERT_EQ(out.pages.size(), 2u);
  EXPECT_EQ(out.euc.rfind("page 2 line 1\n", 0), 0u);
  EXPECT_NE(out.euc.find("page 3 line 71"), std::string::npos);
  EXPECT_EQ(out.euc.find("page 1 "), std::string::npos);
  EXPECT_EQ(out.euc.find("page 4 "), std::string::npos);
}

TEST(Pages, PagesLeftOutBetweenChosenOnesLeaveNoGap) {
  const Converted out = convert(paged_text(5), std::nullopt, {{1, 1}, {4, 4}});
  ASSERT_EQ(out.pages.size(), 2u);
  const std::size_t at = out.euc.find("page 4 line 1\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.euc.substr(at - 15, 15), "page 1 line 71\n");
}

// A long line wraps at the right margin; a page that a wrap ends is
// followed by a form feed when the page after it is left out.
TEST(Pages, APageEndedByAWrapGetsAFormFeedBeforeAGap) {
  std::string text;
  for (int line = 1; line <= 70; ++line) text += "x\n";
  text += std::string(100, 'a') + "b\n" + "page two\n";  // 80 columns on A4: the b wraps onto page 2
  text += "\f" "page three\n";
  const Converted all = convert(text);
  EXPECT_EQ(all.pages.size(), 3u);
  EXPECT_EQ(all.euc, text);
  const Converted first_and_third = convert(text, std::nullopt, {{1, 1}, {3, 3}});
  EXPECT_EQ(first_and_third.euc, text.substr(0, 140 + 79) + "\f" "page three\n");
}

TEST(Pages, NothingChosenPrintsNothing) {
  const Converted out = convert(paged_text(2), std::nullopt, {{3, 9}});
  EXPECT_FALSE(out.begun);
  EXPECT_EQ(out.euc, "");
}

// Page ends held after a character, more than the text handed on at a
// time, go on whole when a character follows them.
TEST(Pages, PageEndsHeldPastTheBufferGoOnWhole) {
  const std::string text = "a" + std::string(140000, '\f') + "b";
  const Converted out = convert(text, Encoding::kUtf8);
  EXPECT_EQ(out.euc.size(), text.size());
  EXPECT_TRUE(out.euc == text);
  EXPECT_EQ(out.pages.size(), 140001u);
}

}  // namespace
}  // namespace kanaprint::text
