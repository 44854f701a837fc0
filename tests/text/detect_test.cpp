// SPDX-License-Identifier: Apache-2.0
// Telling the encoding: short cases that readings share, every Japanese
// manual page of the system in each encoding, and single lines of them,
// measured beside nkf -g on the same lines.
#include "text/detect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/text/manual_pages.h"

namespace kanaprint::text {
namespace {

using tests::japanese_characters;
using tests::manual_pages;

using kanaprint::tests::bytes_of;
using kanaprint::tests::iconv_convert;
using kanaprint::tests::unhex;

const char* name_of(const Detection& d) {
  if (d.kind == Detection::kAscii) return "ASCII";
  if (d.kind == Detection::kBinary) return "binary";
  return encoding_name(d.encoding);
}

struct Case {
  const char* name;
  const char* text;  // hex
  const char* want;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"Empty", "", "ASCII"},
    {"Ascii", "41 42 0A 1B 5B 31 6D", "ASCII"},
    {"JisKanji", "1B 24 42 46 7C 4B 5C 1B 28 42 0A", "ISO-2022-JP"},
    {"JisKatakanaOnly", "1B 28 49 31 32 1B 28 42", "ISO-2022-JP"},
    {"Utf8", "E6 97 A5 E6 9C AC E8 AA 9E 0A", "UTF-8"},
    {"Utf8CutAtTheEnd", "E6 97 A5 E6 9C", "UTF-8"},
    {"Utf8ByteOrderMark", "EF BB BF 41", "UTF-8"},
    {"Utf16ByteOrderMarks", "FF FE 41 00", "UTF-16LE"},
    {"Utf16BigEndian", "FE FF 00 41", "UTF-16BE"},
    {"Utf32ByteOrderMark", "FF FE 00 00 41 00 00 00", "UTF-32LE"},
    {"EucJp", "C6 FC CB DC B8 EC A4 CE A5 C6 A5 AD A5 B9 A5 C8 0A", "EUC-JP"},
    // A few kanji among ASCII whose EUC-JP bytes are valid UTF-8 too: C2 BE is 他, or ¾.
    {"EucJpThatIsValidUtf8", "61 62 63 20 C2 BE 20 64 65 66 0A", "EUC-JP"},
    {"EucJpKanjiAmongAscii", "49 44 20 C2 BE 20 BF CD 0A", "EUC-JP"},
    // Shift_JIS kanji with lead byte 8E: 実, or EUC-JP half-width katakana.
    {"ShiftJisLead8E", "8E C0 8D DB 0A", "Shift_JIS"},
    {"ShiftJisHalfWidthKatakana", "C3 DE B0 C0 0A", "Shift_JIS"},  // ﾃﾞｰﾀ
    {"ShiftJis", "93 FA 96 7B 8C EA 82 CC 83 65 83 4C 83 58 83 67 0A", "Shift_JIS"},
    // Latin-1 résumé fits Shift_JIS as two rare kanji.
    {"Latin1", "72 E9 73 75 6D E9 0A", "ISO-8859-1"},
    {"MostlyNul", "41 00 42 00 43 00 0A 00", "binary"},
    {"Utf16WithoutAMarkIsNoText", "00 41 00 42 00 43 00 44 00 0A", "binary"},
};

class DetectTest : public ::testing::TestWithParam<Case> {};

TEST_P(DetectTest, Detects) {
  const Case& c = GetParam();
  EXPECT_STREQ(name_of(detect_encoding(bytes_of(unhex(c.text)))), c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct Target {
  const char* iconv_name;
  const char* ours;
  const char* nkf;
};

constexpr Target kTargets[] = {
    {"UTF-8", "UTF-8", "UTF-8"},
    {"EUC-JP", "EUC-JP", "EUC-JP"},
    {"SHIFT_JIS", "Shift_JIS", "Shift_JIS"},
    {"ISO-2022-JP", "ISO-2022-JP", "ISO-2022-JP"},
};

// Debian's Japanese manual pages (manpages-ja), each put into each encoding
// by iconv (a page that an encoding cannot hold is left out of it): every
// page with at least 100 Japanese characters is told as its encoding, from
// its first window.
TEST(Detect, EveryJapaneseManualPage) {
  const std::vector<std::string> pages = manual_pages();
  ASSERT_GT(pages.size(), 500u) << "the Japanese manual pages are missing: apt-get install manpages-ja";
  int checked = 0;
  std::vector<std::string> wrong;
  for (const std::string& page : pages) {
    if (japanese_characters(page) < 100) continue;
    for (const Target& t : kTargets) {
      const std::string text = iconv_convert(t.iconv_name, "UTF-8", page);
      if (text.rfind("iconv", 0) == 0) continue;
      ++checked;
      const auto window = bytes_of(text).first(std::min(text.size(), kDetectionWindow));
      const char* got = name_of(detect_encoding(window));
      if (std::string(got) != t.ours) wrong.push_back(std::string(t.iconv_name) + " read as " + got);
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " pages wrong, the first: " << wrong.front();
}

// Lines of at least eight Japanese characters from the manual pages, in
// each encoding: this detection is right at least as often as nkf -g.
TEST(Detect, SingleLinesAtLeastAsWellAsNkf) {
  if (std::system("command -v nkf >/dev/null 2>&1") != 0) GTEST_SKIP() << "nkf is missing: apt-get install nkf";
  std::vector<std::string> lines;
  for (const std::string& page : manual_pages()) {
    std::size_t at = 0;
    while (at < page.size() && lines.size() < 400) {
      const std::size_t end = std::min(page.find('\n', at), page.size());
      const std::string line = page.substr(at, end - at);
      at = end + 1;
      if (japanese_characters(line) >= 8 && line.find('\'') == std::string::npos) {
        lines.push_back(line + "\n");
        break;  // one line a page, for variety
      }
    }
    if (lines.size() >= 400) break;
  }
  ASSERT_GT(lines.size(), 200u);
  kanaprint::tests::TempDir dir;
  for (const Target& t : kTargets) {
    int ours = 0, nkf = 0, total = 0;
    for (const std::string& line : lines) {
      const std::string text = iconv_convert(t.iconv_name, "UTF-8", line);
      if (text.rfind("iconv", 0) == 0) continue;
      ++total;
      ours += std::string(name_of(detect_encoding(bytes_of(text)))) == t.ours;
      kanaprint::tests::write_file(dir.path("line"), text);
      std::FILE* f = popen(("nkf -g < '" + dir.path("line") + "'").c_str(), "r");
      char guess[64] = {};
      if (f != nullptr && std::fgets(guess, sizeof guess, f) != nullptr) nkf += std::string(guess) == std::string(t.nkf) + "\n";
      if (f != nullptr) pclose(f);
    }
    std::printf("%s: %d lines, right %d (nkf -g %d)\n", t.iconv_name, total, ours, nkf);
    EXPECT_GE(ours, nkf) << t.iconv_name;
  }
}

}  // namespace
}  // namespace kanaprint::text
