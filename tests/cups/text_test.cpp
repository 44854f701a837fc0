// SPDX-License-Identifier: Apache-2.0
// The CUPS filter's text handling: the JIS X 0208 table, the conversions to
// EUC-JP (UTF-8 through iconv, Shift_JIS, JIS) as tables of hex bytes, and
// the encoding detection, on small cases and on every Japanese manual page
// of the system in each encoding.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cups/text_code.h"
#include "cups/to_euc.h"
#include "printer/jis0208.h"
#include "support/process.h"

namespace kanaprint {
namespace {

using printer::is_jis0208;
using testing::hex;
using testing::unhex;

using testing::bytes_of;

std::string text_of(std::span<const std::uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// The whole text through the C library's iconv; nothing when it fails.
std::optional<std::string> iconv_text(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = text, out(text.size() * 4 + 16, '\0');
  char* in_at = in.data();
  char* out_at = out.data();
  std::size_t in_left = in.size(), out_left = out.size();
  std::size_t r = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  if (r != static_cast<std::size_t>(-1)) r = iconv(cd, nullptr, nullptr, &out_at, &out_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

enum class From { Utf8, Sjis, Jis };

std::string to_euc(From from, const std::string& text) {
  ByteBuffer out(stderr);
  bool ok = false;
  switch (from) {
    case From::Utf8: {
      Utf8ToEuc utf8;
      EXPECT_TRUE(utf8.ready());
      ok = utf8.convert(bytes_of(text), out);
      break;
    }
    case From::Sjis: ok = sjis_to_euc(bytes_of(text), out); break;
    case From::Jis: ok = jis_to_euc(bytes_of(text), out); break;
  }
  EXPECT_TRUE(ok);
  return text_of(out.bytes());
}

// Every JIS pair, as EUC-JP bytes.
std::vector<std::string> every_pair() {
  std::vector<std::string> pairs;
  for (int row = 0x21; row <= 0x7E; ++row)
    for (int cell = 0x21; cell <= 0x7E; ++cell)
      pairs.push_back({static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)});
  return pairs;
}

struct Case {
  const char* name;
  From from;
  const char* in;
  const char* want;  // EUC-JP
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    // UTF-8
    {"Utf8AsciiAndControls", From::Utf8, "41 09 00 1B 0D 0A 7F", "41 09 00 1B 0D 0A 7F"},
    {"Utf8Kanji", From::Utf8, "E6 97 A5 E6 9C AC 0A", "C6 FC CB DC 0A"},           // 日本
    {"Utf8HalfWidthKatakana", From::Utf8, "EF BD B1 EF BE 9F", "8E B1 8E DF"},       // ｱ ﾟ
    {"Utf8WaveDash", From::Utf8, "E3 80 9C", "A1 C1"},                             // 〜
    {"Utf8FullwidthTildeIsTheWaveDash", From::Utf8, "EF BD 9E", "A1 C1"},          // ～, EUC-JP gives JIS X 0212
    {"Utf8FullwidthHyphenMinus", From::Utf8, "EF BC 8D", "A1 DD"},                 // －
    {"Utf8YenSignIs5C", From::Utf8, "C2 A5", "5C"},
    {"Utf8JisX0212LetterIsGeta", From::Utf8, "C3 A9 41", "A2 AE 41"},              // é
    {"Utf8CircledDigitIsGeta", From::Utf8, "E2 91 A0", "A2 AE"},                   // ① (row 13 of other tables)
    {"Utf8OutsideTheBmpIsGeta", From::Utf8, "F0 9F 8D A3 0A", "A2 AE 0A"},         // one per character
    {"Utf8LeadingByteOrderMarkDropped", From::Utf8, "EF BB BF 41", "41"},
    {"Utf8LaterByteOrderMarkIsGeta", From::Utf8, "41 EF BB BF", "41 A2 AE"},
    {"Utf8StrayContinuationBytes", From::Utf8, "80 BF 41", "A2 AE A2 AE 41"},
    {"Utf8OverlongIsTwoSequences", From::Utf8, "C0 AF", "A2 AE A2 AE"},
    {"Utf8CutCharacterIsOneGeta", From::Utf8, "E6 97 41", "A2 AE 41"},
    {"Utf8CutCharacterNeverTakesTheLineFeed", From::Utf8, "E6 0A 41", "A2 AE 0A 41"},
    {"Utf8SurrogateIsThreeBytes", From::Utf8, "ED A0 80", "A2 AE A2 AE A2 AE"},
    {"Utf8AboveTheLastCodePoint", From::Utf8, "F4 90 80 80", "A2 AE A2 AE A2 AE A2 AE"},
    {"Utf8CutAtTheEnd", From::Utf8, "41 F0 9F 8D", "41 A2 AE"},
    {"Utf8FiveByteFormsAreBytes", From::Utf8, "F8 88 80 80 80", "A2 AE A2 AE A2 AE A2 AE A2 AE"},
    // Shift_JIS
    {"SjisKanjiOddAndEvenRow", From::Sjis, "88 9F 88 A0 0A", "B0 A1 B0 A2 0A"},    // 亜 唖
    {"SjisHiraganaAndKatakana", From::Sjis, "82 A0 83 41", "A4 A2 A5 A2"},
    {"SjisHighLead", From::Sjis, "E0 40 EA A4", "DF A1 F4 A6"},                    // rows 63 and 84
    {"SjisHalfWidthKatakana", From::Sjis, "B1 DF 41", "8E B1 8E DF 41"},
    {"SjisBackslashAndTilde", From::Sjis, "5C 7E", "5C 7E"},
    {"SjisSingleBytesThatAreNoCharacter", From::Sjis, "80 A0 FD FE FF", "A2 AE A2 AE A2 AE A2 AE A2 AE"},
    {"SjisTornLeadKeepsTheLineFeed", From::Sjis, "88 0A 41", "A2 AE 0A 41"},
    {"SjisBadTrailIsTakenOnItsOwn", From::Sjis, "88 7F 41", "A2 AE 7F 41"},
    {"SjisLeadAtTheEnd", From::Sjis, "41 88", "41 A2 AE"},
    {"SjisUndefinedRowIsGeta", From::Sjis, "85 40 EB 40", "A2 AE A2 AE"},          // rows 9 and 85
    {"SjisRow13IsGeta", From::Sjis, "87 40", "A2 AE"},
    {"SjisUserDefinedAreaIsGeta", From::Sjis, "F0 40 FC FC 41", "A2 AE A2 AE 41"},
    // JIS
    {"JisKanjiRun", From::Jis, "41 1B 24 42 30 21 1B 28 42 41 0A", "41 B0 A1 41 0A"},
    {"Jis1978Kanji", From::Jis, "1B 24 40 30 21 1B 28 4A 5C", "B0 A1 5C"},
    {"JisFourByteDesignation", From::Jis, "1B 24 28 42 30 21 1B 28 42", "B0 A1"},
    {"JisAnnouncerBeforeKanji", From::Jis, "1B 26 40 1B 24 42 30 21 1B 28 42", "B0 A1"},
    {"JisX0213PlaneOneHoldsJisX0208", From::Jis, "1B 24 28 51 30 21 2D 21 1B 28 42", "B0 A1 A2 AE"},
    {"JisKatakanaDesignation", From::Jis, "1B 28 49 31 5F 60 1B 28 42 31", "8E B1 8E DF A2 AE 31"},
    {"JisShiftOutKatakana", From::Jis, "0E 31 0F 31", "8E B1 31"},
    {"JisEightBitKatakana", From::Jis, "B1 41 FF", "8E B1 41 A2 AE"},
    {"JisX0212IsGeta", From::Jis, "1B 24 28 44 22 2F 1B 28 42 41", "A2 AE 41"},
    {"JisOtherSingleByteSetIsGeta", From::Jis, "1B 28 44 41 42 1B 28 42 41", "A2 AE A2 AE 41"},
    {"JisUndefinedCodeIsGeta", From::Jis, "1B 24 42 22 2F 1B 28 42", "A2 AE"},
    {"JisDesignationHoldsAcrossLines", From::Jis, "1B 24 42 30 21 0A 30 22 1B 28 42 0A", "B0 A1 0A B0 A2 0A"},
    {"JisTornPairKeepsTheLineFeed", From::Jis, "1B 24 42 30 0A 1B 28 42", "A2 AE 0A"},
    {"JisPairCutByTheEnd", From::Jis, "1B 24 42 30", "A2 AE"},
    {"JisOtherEscapesAreKept", From::Jis, "1B 5B 31 6D 41 1B", "1B 5B 31 6D 41 1B"},
    {"JisCutDesignationIsKept", From::Jis, "41 1B 24", "41 1B 24"},
    {"JisG1DesignationChangesNothing", From::Jis, "1B 29 49 31", "31"},
};

class ToEucTest : public ::testing::TestWithParam<Case> {};

TEST_P(ToEucTest, Converts) {
  const Case& c = GetParam();
  EXPECT_EQ(hex(to_euc(c.from, unhex(c.in))), hex(unhex(c.want)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ToEucTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Every character of JIS X 0208 and every half-width katakana, as the C
// library gives it in UTF-8 and in Shift_JIS, comes back as itself.
TEST(ToEuc, EveryPrinterCharacterComesBack) {
  std::vector<std::string> chars;
  for (const std::string& pair : every_pair())
    if (is_jis0208(static_cast<std::uint8_t>(pair[0] & 0x7F), static_cast<std::uint8_t>(pair[1] & 0x7F)))
      chars.push_back(pair);
  for (int kana = 0xA1; kana <= 0xDF; ++kana) chars.push_back({'\x8E', static_cast<char>(kana)});
  int via_sjis = 0;
  for (const std::string& euc : chars) {
    const auto utf8 = iconv_text("UTF-8", "EUC-JP", euc);
    ASSERT_TRUE(utf8) << hex(euc);
    EXPECT_EQ(hex(to_euc(From::Utf8, *utf8)), hex(euc));
    if (const auto sjis = iconv_text("SHIFT_JIS", "EUC-JP", euc)) {
      EXPECT_EQ(hex(to_euc(From::Sjis, *sjis)), hex(euc)) << hex(*sjis);
      ++via_sjis;
    }
  }
  EXPECT_EQ(chars.size(), 6879u + 63u);
  EXPECT_EQ(via_sjis, 6879 + 63);
}

struct DetectCase {
  const char* name;
  const char* text;
  TextCode want;
};

void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

const DetectCase kDetectCases[] = {
    {"Empty", "", TextCode::Ascii},
    {"Ascii", "41 42 0A 1B 5B 31 6D", TextCode::Ascii},
    {"AsciiDesignationOnly", "1B 28 42 41", TextCode::Ascii},
    {"JisKanji", "1B 24 42 46 7C 4B 5C 1B 28 42 0A", TextCode::Jis},
    {"JisKatakanaOnly", "1B 28 49 31 32 1B 28 42", TextCode::Jis},
    {"JisRoman", "1B 28 4A 5C", TextCode::Jis},
    {"DesignationWithEightBitsIsNotJis", "1B 24 42 E6 97 A5", TextCode::Utf8},
    {"Utf8", "E6 97 A5 E6 9C AC E8 AA 9E 0A", TextCode::Utf8},               // 日本語
    {"Utf8CutAtTheEnd", "E6 97 A5 E6 9C", TextCode::Utf8},
    {"Utf8WithOneStrayByte", "E3 81 B2 E3 82 89 E3 81 8C E3 81 AA FF 0A", TextCode::Utf8},
    {"EucJp", "C6 FC CB DC B8 EC A4 CE A5 C6 A5 AD A5 B9 A5 C8 0A", TextCode::EucJp},  // 日本語のテキスト
    {"EucJpKanaAlsoValidShiftJis", "A4 D2 A4 E9 A4 AC A4 CA", TextCode::EucJp},    // ひらがな
    {"EucJpHalfWidthKatakana", "8E B6 8E C0 8E B6 8E C5 0A", TextCode::EucJp},   // also kanji in Shift_JIS
    {"ShiftJisHalfWidthKatakana", "B6 C0 B6 C5 20 B1 B2 B3 B4 B5 0A", TextCode::ShiftJis},  // B5 20: no EUC-JP pair
    {"ShiftJis", "93 FA 96 7B 8C EA 82 CC 83 65 83 4C 83 58 83 67 0A", TextCode::ShiftJis},
    {"ShiftJisKanaOnly", "82 D0 82 E7 82 AA 82 C8", TextCode::ShiftJis},
    {"ShiftJisHighKanji", "E0 40 E0 41 82 A0", TextCode::ShiftJis},
};

class DetectTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectTest, Detects) {
  const DetectCase& c = GetParam();
  EXPECT_EQ(text_code_name(detect_text_code(bytes_of(unhex(c.text)))), text_code_name(c.want));
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectTest, ::testing::ValuesIn(kDetectCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Detect, Samples) {
  const struct {
    const char* file;
    TextCode want;
  } samples[] = {
      {"sample.utf8.txt", TextCode::Utf8},
      {"sample.euc-jp.txt", TextCode::EucJp},
      {"sample.sjis.txt", TextCode::ShiftJis},
      {"sample.jis.txt", TextCode::Jis},
  };
  for (const auto& s : samples) {
    const std::string text = testing::read_file(testing::examples_path() + "/" + s.file);
    ASSERT_FALSE(text.empty()) << s.file;
    EXPECT_EQ(text_code_name(detect_text_code(bytes_of(text))), text_code_name(s.want)) << s.file;
  }
}

// The decompressed manual page, or nothing when gzip fails.
std::optional<std::string> gunzip(const std::filesystem::path& path) {
  const std::string p = path.string();
  if (p.find('\'') != std::string::npos) return std::nullopt;
  std::FILE* f = popen(("gzip -dc -- '" + p + "'").c_str(), "r");
  if (f == nullptr) return std::nullopt;
  std::string text;
  char block[65536];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) != 0;) text.append(block, n);
  if (pclose(f) != 0) return std::nullopt;
  return text;
}

// Kana, kanji and the full-width forms: U+3000..U+30FF, U+4E00..U+9FFF,
// U+FF00..U+FFEF, each three bytes in UTF-8.
std::size_t japanese_characters(const std::string& utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto b0 = static_cast<std::uint8_t>(utf8[i]), b1 = static_cast<std::uint8_t>(utf8[i + 1]);
    if ((b0 & 0xF0) != 0xE0) continue;
    const unsigned cp = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (static_cast<std::uint8_t>(utf8[i + 2]) & 0x3Fu);
    if ((cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) ++n;
    i += 2;
  }
  return n;
}

// Debian's Japanese manual pages (manpages-ja), each put into each encoding
// by iconv (a page that an encoding cannot hold is left out of it): every
// page with at least 100 Japanese characters is detected as its encoding.
TEST(Detect, EveryJapaneseManualPage) {
  const std::filesystem::path root = "/usr/share/man/ja";
  ASSERT_TRUE(std::filesystem::is_directory(root))
      << "the Japanese manual pages are missing: apt-get install manpages-ja";
  const struct {
    const char* iconv_name;
    TextCode code;
  } encodings[] = {
      {"UTF-8", TextCode::Utf8},
      {"EUC-JP", TextCode::EucJp},
      {"SHIFT_JIS", TextCode::ShiftJis},
      {"ISO-2022-JP", TextCode::Jis},
  };
  int pages = 0, checks[4] = {};
  std::vector<std::string> wrong;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.is_symlink() || entry.path().extension() != ".gz") continue;
    const auto page = gunzip(entry.path());
    ASSERT_TRUE(page) << entry.path();
    if (japanese_characters(*page) < 100) continue;
    ++pages;
    for (int e = 0; e < 4; ++e) {
      const auto text = iconv_text(encodings[e].iconv_name, "UTF-8", *page);
      if (!text) continue;
      ++checks[e];
      const TextCode got = detect_text_code(bytes_of(*text));
      if (got != encodings[e].code)
        wrong.push_back(entry.path().string() + " in " + encodings[e].iconv_name + " read as " +
                        text_code_name(got));
    }
  }
  ASSERT_GT(pages, 500) << "too few Japanese manual pages: apt-get install manpages-ja";
  for (int e = 0; e < 4; ++e) EXPECT_GT(checks[e], pages / 2) << encodings[e].iconv_name;
  std::string list;
  for (std::size_t i = 0; i < wrong.size() && i < 20; ++i) list += wrong[i] + "\n";
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " pages detected wrongly:\n" << list;
  std::printf("%d pages; UTF-8 %d, EUC-JP %d, Shift_JIS %d, JIS %d checks\n", pages, checks[0], checks[1],
              checks[2], checks[3]);
}

}  // namespace
}  // namespace kanaprint
