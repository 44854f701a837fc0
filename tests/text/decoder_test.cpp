// SPDX-License-Identifier: Apache-2.0
// Decoding, every encoding as hex bytes in and code points out: the
// characters of each set, invalid and cut sequences, and the same result
// however the bytes are cut into blocks.
#include "text/decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace kanaprint::text {
namespace {

using kanaprint::tests::bytes_of;
using kanaprint::tests::unhex;

// The code points of `chars` as "3042 FFFD 41".
std::string points(const std::vector<char32_t>& chars) {
  std::string s;
  char buf[16];
  for (const char32_t c : chars) {
    // The separator goes before every point but the first, so the result has no space at either
    // end and compares equal to a plain literal. %04X is a minimum width: 41 becomes 0041, while
    // 20BB7 keeps its five digits.
    std::snprintf(buf, sizeof buf, s.empty() ? "%04X" : " %04X", static_cast<unsigned>(c));
    s += buf;
  }
  return s;
}

// Decodes `bytes` in two blocks cut at `cut`, then ends the text.
std::vector<char32_t> decode(Encoding e, const std::string& bytes, std::size_t cut) {
  Decoder d(e);
  // Two decode calls and finish share this one buffer, so it holds twice the bound of the whole
  // input, with 8 more for what finish writes.
  std::vector<char32_t> out(Decoder::bound(bytes.size()) * 2 + 8);
  const auto all = bytes_of(bytes);
  // One Decoder takes both blocks, so a sequence split at the cut has to be carried from the first
  // call into the second. Each call writes where the last one stopped. finish comes last because
  // only then is a waiting sequence known to be cut: 1B 24 at the end comes out as 001B 0024.
  // `cut` must not exceed the size of `bytes`.
  std::size_t n = d.decode(all.first(cut), out.data());
  n += d.decode(all.subspan(cut), out.data() + n);
  n += d.finish(out.data() + n);
  out.resize(n);
  return out;
}

// `want` is compared as a string with what points() prints, so it needs upper-case hex, at least
// four digits a point and single spaces. `name` becomes part of the test's name, which GoogleTest
// limits to letters, digits and underscores, without duplicates.
struct Case {
  const char* name;
  Encoding encoding;
  const char* in;
  const char* want;  // code points
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its output in
// place of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr Encoding kUtf8 = Encoding::kUtf8, kEuc = Encoding::kEucJp, kSjis = Encoding::kShiftJis,
                   kJis = Encoding::kJis;

// The number of FFFD is part of each expectation. A well-formed pair without a character costs one
// (EUC-JP A2 AF), but a bad trail byte costs one for the lead and is then read by itself:
// Shift_JIS 88 0A gives FFFD 000A. UTF-8 F0 9F 8D cut by the end is one FFFD, EUC-JP 8F B0 is two.
// For a surrogate pair, D842 DFB7 is 10000 + (42 << 10) + 3B7 = 20BB7, all in hex.
const Case kCases[] = {
    {"Utf8AsciiAndControls", kUtf8, "41 00 09 1B 0A 7F", "0041 0000 0009 001B 000A 007F"},
    {"Utf8TwoThreeFourBytes", kUtf8, "C2 A9 E6 97 A5 F0 A0 AE B7", "00A9 65E5 20BB7"},  // © 日 𠮷
    {"Utf8StrayContinuation", kUtf8, "80 BF 41", "FFFD FFFD 0041"},
    {"Utf8OverlongIsTwoInvalid", kUtf8, "C0 AF", "FFFD FFFD"},
    {"Utf8SurrogateIsThreeInvalid", kUtf8, "ED A0 80", "FFFD FFFD FFFD"},
    {"Utf8CutNeverTakesTheLineFeed", kUtf8, "E6 97 0A", "FFFD 000A"},
    {"Utf8CutByTheEndIsOneInvalid", kUtf8, "41 F0 9F 8D", "0041 FFFD"},
    {"Utf8AboveTheLastCodePoint", kUtf8, "F4 90 80 80", "FFFD FFFD FFFD FFFD"},
    {"EucKanjiAndKana", kEuc, "C6 FC A4 A2 8E B1", "65E5 3042 FF71"},
    {"EucJisX0212", kEuc, "8F B0 A1 8F A2 ED", "4E02 00A9"},  // 丂 ©
    {"EucNecRowThirteen", kEuc, "AD A1 AD E2", "2460 2116"},  // ① №
    {"EucNecSelectedIbmRows", kEuc, "F9 A1", "7E8A"},       // 纊, as Shift_JIS ED 40
    {"EucIbmRowsOfEucJpMs", kEuc, "8F F3 F3 8F F4 FE", "2170 9ED1"},
    {"EucUndefinedCodeIsInvalid", kEuc, "A2 AF A9 A1", "FFFD FFFD"},
    {"EucBadTrailKeepsTheLineFeed", kEuc, "B0 0A", "FFFD 000A"},
    {"EucSingleShiftsWithoutTheirBytes", kEuc, "8E 41 8F A1 41", "FFFD 0041 FFFD FFFD 0041"},
    {"EucBytesOfNoCharacter", kEuc, "80 A0 FF", "FFFD FFFD FFFD"},
    {"EucCutByTheEnd", kEuc, "41 8F B0", "0041 FFFD FFFD"},
    {"SjisKanjiKanaHalfWidth", kSjis, "93 FA 82 A0 B1 5C 7E", "65E5 3042 FF71 005C 007E"},
    {"SjisHighLeadBytes", kSjis, "E0 40 EA A4", "6F3E 7199"},
    {"SjisWindowsRows", kSjis, "87 40 87 82 ED 40 FA 40 FC 4B", "2460 2116 7E8A 2170 9ED1"},
    {"SjisWindowsTwinsOfJisCodes", kSjis, "81 60 81 7C", "301C 2212"},  // the JIS characters, not FF5E and FF0D
    {"SjisUserDefinedAreaIsInvalid", kSjis, "F0 40 F9 FC", "FFFD FFFD"},
    {"SjisBadTrailIsReadAgain", kSjis, "88 0A 88 7F", "FFFD 000A FFFD 007F"},
    {"SjisBytesOfNoCharacter", kSjis, "80 A0 FD FE FF", "FFFD FFFD FFFD FFFD FFFD"},
    {"JisKanjiAndBack", kJis, "41 1B 24 42 46 7C 1B 28 42 41", "0041 65E5 0041"},
    {"Jis1978AndFourByteDesignations", kJis, "1B 24 40 30 21 1B 24 28 42 30 22", "4E9C 5516"},
    {"JisRomanYenAndOverline", kJis, "1B 28 4A 5C 7E 1B 28 42 5C", "00A5 203E 005C"},
    {"JisKatakanaByDesignationAndShift", kJis, "1B 28 49 31 1B 28 42 0E 32 0F 33", "FF71 FF72 0033"},
    {"JisEightBitKatakana", kJis, "B1 FF", "FF71 FFFD"},
    {"JisX0212", kJis, "1B 24 28 44 30 21 1B 28 42", "4E02"},
    {"JisX0213PlaneOneSharesJisX0208", kJis, "1B 24 28 51 30 21 2D 21", "4E9C FFFD"},
    {"JisOtherTwoByteSetsAreInvalid", kJis, "1B 24 41 30 21 1B 24 28 43 30 21", "FFFD FFFD"},
    {"JisLatin1ByASingleShift", kJis, "1B 2E 41 1B 4E 69 41", "00E9 0041"},
    {"JisDesignationHoldsAcrossLines", kJis, "1B 24 42 30 21 0A 30 22", "4E9C 000A 5516"},
    {"JisTornPair", kJis, "1B 24 42 30 0A", "FFFD 000A"},
    {"JisOtherEscapeIsAControl", kJis, "1B 5B 31 6D", "001B 005B 0031 006D"},
    {"JisCutDesignation", kJis, "41 1B 24", "0041 001B 0024"},
    // More intermediate bytes than any designation has: the ESC is a
    // control, decided before its final byte, however long the run.
    {"JisLongRunOfIntermediatesIsNoDesignation", kJis,
     "1B 28 29 29 29 29 29 29 29 29 29 29 29 29 29 29 29 29 29 29 42 41",
     "001B 0028 0029 0029 0029 0029 0029 0029 0029 0029 0029 0029 0029 0029 0029 0029 0029 0029 0029 0029 "
     "0042 0041"},
    {"JisThreeIntermediatesWaitForTheFinalByte", kJis, "1B 24 28 28 44 41", "0041"},
    {"Utf16BigEndianWithPair", Encoding::kUtf16Be, "FE FF 65 E5 D8 42 DF B7 00 41", "FEFF 65E5 20BB7 0041"},
    {"Utf16LittleEndian", Encoding::kUtf16Le, "FF FE E5 65 41 00", "FEFF 65E5 0041"},
    {"Utf16UnpairedSurrogates", Encoding::kUtf16Be, "DC 00 D8 00 00 41 D8 00", "FFFD FFFD 0041 FFFD"},
    {"Utf16OddByteAtTheEnd", Encoding::kUtf16Le, "41 00 42", "0041 FFFD"},
    {"Utf32BothOrders", Encoding::kUtf32Le, "FF FE 00 00 B7 0B 02 00 00 00 11 00", "FEFF 20BB7 FFFD"},
    {"Utf32BigEndianSurrogate", Encoding::kUtf32Be, "00 00 D8 00 00 00 00 41", "FFFD 0041"},
    {"Latin1EveryByte", Encoding::kLatin1, "72 E9 80 FF", "0072 00E9 0080 00FF"},
};

class DecoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderTest, DecodesHoweverTheBytesAreCut) {
  const Case& c = GetParam();
  const std::string bytes = unhex(c.in);
  // Both ends are included, so each block is also empty once; three bytes of input make four runs.
  // EXPECT instead of ASSERT lets the other cuts run after a failure, which shows which of them
  // matter.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    EXPECT_EQ(points(decode(c.encoding, bytes, cut)), c.want) << "cut after " << cut << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecoderTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Every character that the C library's EUC-JP, Shift_JIS and ISO-2022-JP
// decode comes out as it decodes it, one block a byte at a time.
TEST(Decoder, AgreesWithTheCLibraryOnEveryPrinterCharacter) {
  // Tries all 94 x 94 pairs and keeps those that convert to exactly four bytes, one UTF-32
  // character; a result of another length drops the pair.
  std::string euc;
  for (int row = 0xA1; row <= 0xFE; ++row) {
    for (int cell = 0xA1; cell <= 0xFE; ++cell) {
      const std::string pair = {static_cast<char>(row), static_cast<char>(cell)};
      if (kanaprint::tests::iconv_convert("UTF-32LE", "EUC-JP", pair).size() == 4) euc += pair;
    }
  }
  // The half-width katakana, 8E and one byte each, go after all the pairs, so that a prefix of
  // `euc` can leave them out.
  for (int kana = 0xA1; kana <= 0xDF; ++kana) euc += std::string{'\x8E', static_cast<char>(kana)};
  const std::string utf32 = kanaprint::tests::iconv_convert("UTF-32LE", "EUC-JP", euc);
  std::vector<char32_t> want(utf32.size() / 4);
  for (std::size_t i = 0; i < want.size(); ++i) {
    // Builds each value from its highest byte down: B7 0B 02 00 becomes 20BB7. The cast keeps
    // bytes of 80 and above from being sign-extended into the upper bits.
    for (int k = 3; k >= 0; --k) want[i] = want[i] << 8 | static_cast<std::uint8_t>(utf32[4 * i + static_cast<std::size_t>(k)]);
  }
  // 6879 pairs and 63 katakana. The count and the prefix length in the loop below rest on these
  // numbers, so the test stops here if the C library's table differs.
  ASSERT_EQ(want.size(), 6879u + 63u);
  const std::pair<Encoding, const char*> kFrom[] = {
      {Encoding::kEucJp, "EUC-JP"}, {Encoding::kShiftJis, "SHIFT_JIS"}, {Encoding::kJis, "ISO-2022-JP"},
      {Encoding::kUtf8, "UTF-8"}};
  for (const auto& [encoding, name] : kFrom) {
    // ISO-2022-JP has no half-width katakana.
    const bool kana = encoding != Encoding::kJis;
    const std::size_t count = kana ? want.size() : 6879;
    // The text keeps the order of `euc`, so character i of it belongs to want[i]. Each pair is two
    // bytes, hence 2 * 6879 for the part before the katakana.
    const std::string text = kanaprint::tests::iconv_convert(name, "EUC-JP", kana ? euc : euc.substr(0, 2 * 6879));
    Decoder d(encoding);
    std::vector<char32_t> got(Decoder::bound(text.size()));
    std::size_t n = 0;
    // Blocks of one byte split every multi-byte character and every escape sequence, so the
    // decoder must hold its state from call to call; `n` moves on only when a call writes
    // something.
    for (std::size_t i = 0; i < text.size(); ++i) n += d.decode(bytes_of(text).subspan(i, 1), got.data() + n);
    n += d.finish(got.data() + n);
    // Checked before the values, so a lost or extra character is reported as a wrong count. The
    // escape sequences of ISO-2022-JP must add nothing to it.
    ASSERT_EQ(n, count) << name;
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(got[i], want[i]) << name << " character " << i;
  }
}

}  // namespace
}  // namespace kanaprint::text
