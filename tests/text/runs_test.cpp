// SPDX-License-Identifier: Apache-2.0
// Plain text placed a run at a time gives what a character at a time gives:
// the same printer bytes, pages and counts, on random texts under random
// settings cut into random pieces, and on real text in UTF-8 and EUC-JP.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/in_memory.h"
#include "tests/support/process.h"
#include "tests/text/manual_pages.h"
#include "text/text_job.h"
#include "tests/text/user_kanji_replay.h"

namespace kanaprint::text {
namespace {

using kanaprint::tests::bytes_of;
using kanaprint::tests::hex;

// Prints a text through a TextJob twice, once with whole_runs set and once without, and requires
// equal results. print() feeds the job in pieces and gathers output bytes, finished pages, counts
// and status into one value; expect_same() makes the two calls and reports the first differing
// byte. One test builds seeded random texts and settings, the other uses Japanese manual pages in
// both encodings. Neither run is checked against stored output, so a change that alters both alike
// passes here.
struct Printed {
  std::string bytes;
  std::vector<std::size_t> pages;
  TextCounts counts;
  int status = -1;

  bool operator==(const Printed& o) const {
    return bytes == o.bytes && pages == o.pages && status == o.status && counts.substituted == o.counts.substituted &&
           counts.geta == o.counts.geta && counts.controls == o.counts.controls &&
           counts.downloaded == o.counts.downloaded && counts.definitions == o.counts.definitions &&
           counts.substituted_examples == o.counts.substituted_examples && counts.geta_examples == o.counts.geta_examples;
  }
};

// With `gaiji`, the characters the printer lacks are drawn as user-defined
// kanji, each path with a font of its own.
Printed print(const std::string& text, TextSettings s, std::size_t piece, bool gaiji) {
  Printed p;
  tests::NamingFont font;
  // The settings came in by value, so pointing them at this local font leaves the caller's copy
  // alone. The font is declared before the job and so outlives it.
  if (gaiji) s.missing = &font;
  PrinterOut out(kanaprint::tests::append_to(p.bytes));
  std::FILE* err = std::tmpfile();
  TextJob job(s, out, [&p](std::size_t page, int) { p.pages.push_back(page); }, "kanaprint", "", err);
  const auto all = bytes_of(text);
  for (std::size_t at = 0; at < all.size(); at += piece) {
    // A false return ends the feeding early, but finish() below still runs, so status and counts
    // are compared for such a job too.
    if (!job.feed(all.subspan(at, std::min(piece, all.size() - at)))) break;
  }
  p.status = job.finish();
  p.counts = job.counts();
  std::fclose(err);
  return p;
}

// Both ways; a failure shows where the bytes part.
void expect_same(const std::string& text, const TextSettings& settings, std::size_t piece, bool gaiji,
                 const std::string& what) {
  // The two copies differ in whole_runs alone, so a difference in the results comes from that
  // setting.
  TextSettings runs = settings;
  runs.whole_runs = true;
  TextSettings characters = settings;
  characters.whole_runs = false;
  const Printed a = print(text, runs, piece, gaiji);
  const Printed b = print(text, characters, piece, gaiji);
  if (a == b) return;
  // When one output is a beginning of the other, this stops at the shorter length. substr()
  // accepts a position equal to the size, so the shorter side then shows as empty hex.
  std::size_t at = 0;
  while (at < a.bytes.size() && at < b.bytes.size() && a.bytes[at] == b.bytes[at]) ++at;
  ADD_FAILURE() << what << ": the bytes part at " << at << " of " << a.bytes.size() << " and " << b.bytes.size()
                << ", pages " << a.pages.size() << " and " << b.pages.size() << "\n  runs:       "
                << hex(a.bytes.substr(at, 24)) << "\n  characters: " << hex(b.bytes.substr(at, 24));
}

// Pieces of text in UTF-8 and in EUC-JP: plain text, what stops a run, and
// what ends pages or lines.
struct Piece {
  // The two columns need not spell the same text, since a round uses one of them throughout and
  // compares it only with itself.
  const char* utf8;
  const char* euc;
};

// The line feed stands twice so that it is drawn twice as often. Incomplete sequences such as E6
// 97, or a lone B4 in EUC-JP, run into whatever piece is drawn next, so the bytes around them
// vary.
const Piece kPieces[] = {
    {"a", "a"},
    {"word ", "word "},
    {" ", " "},
    {"   ", "   "},
    {"\n", "\n"},
    {"\n", "\n"},
    {"\r\n", "\r\n"},
    {"\t", "\t"},
    {"\f", "\f"},
    {"漢字", "\xB4\xC1\xBB\xFA"},
    {"ひらがな", "\xA4\xD2\xA4\xE9\xA4\xAC\xA4\xCA"},
    {"カタカナ", "\xA5\xAB\xA5\xBF\xA5\xAB\xA5\xCA"},
    {"ヴ", "\xA5\xF4"},
    {"、。", "\xA1\xA2\xA1\xA3"},
    {"※○", "\xA2\xA8\xA1\xFB"},
    {"ＡＢ１２", "\xA3\xC1\xA3\xC2\xA3\xB1\xA3\xB2"},
    {"α×", "\xA6\xC1\xA1\xDF"},
    {"①", "\xAD\xA1"},
    {"㈱", "\xAD\xEA"},
    {"é", "\x8F\xAB\xB1"},
    {"髙", "\x8F\xEB\xE6"},
    {"ｱｲ", "\x8E\xB1\x8E\xB2"},
    {"か\u3099", "\xA4\xAB"},
    {"\u3099", "\xA1\xAB"},
    {"\u200b", ""},
    {"\x07", "\x07"},
    {"\x1b", "\x1b"},
    {"\x7f", "\x7f"},
    {"🍣", "\xA2\xAE"},
    {"𠮷", "\x8F\xB0\xA1"},
    {"髙橋", "\x8F\xEB\xE6\xB6\xB6"},
    {"\xff", "\xff"},
    {"\xe6\x97", "\xb4"},
    {"\xA5", "\xA2\xAF"},
    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    {"漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢",
     "\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1"
     "\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1"
     "\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1"
     "\xB4\xC1\xB4\xC1\xB4\xC1\xB4\xC1"},
    {"                                        ", "                                        "},
    {"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n", "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"},
};

const char* const kPapers[] = {"A4", "A5", "A6", "Postcard", "B4", "8.5x11", "2x1"};

TEST(Runs, RandomTextsUnderRandomSettings) {
  // The fixed seed and the plain remainder in pick() give the same rounds on every run, so a round
  // number in a failure can be reproduced. Adding, removing or reordering a draw changes
  // everything drawn after it.
  std::mt19937 random(2024);
  // Gives 0 to n - 1; n must not be 0.
  const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 600; ++round) {
    const bool euc = random() % 2 != 0;
    std::string text;
    const std::size_t pieces = pick(3000);
    for (std::size_t i = 0; i < pieces; ++i) {
      if (random() % 8 == 0) {
        // One of some hundreds of kanji that JIS X 0208 lacks: more than the
        // printer's user-defined codes, so that they are shared out.
        const auto n = static_cast<std::uint32_t>(pick(400));
        if (euc) {  // JIS X 0212 rows 30..33
          // Each second byte covers 94 third bytes: n = 399 gives 399 / 94 = 4 and 399 % 94 = 23,
          // so 8F B4 B8.
          text += {'\x8F', static_cast<char>(0xB0 + n / 94), static_cast<char>(0xA1 + n % 94)};
        } else {  // CJK Unified Ideographs Extension B: four bytes
          const std::uint32_t c = 0x20000 + n;
          // For n = 399, c is 0x2018F and the bytes are F0 A0 86 8F.
          text += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                   static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        }
        continue;
      }
      const Piece& p = kPieces[pick(std::size(kPieces))];
      text += euc ? p.euc : p.utf8;
    }
    TextSettings s;
    const int pitches[] = {10, 12, 15};
    s.cpi = pitches[pick(3)];
    s.lpi = random() % 2 != 0 ? 6 : 8;
    s.paper = kPapers[pick(std::size(kPapers))];
    s.margin_left = static_cast<double>(pick(30));
    s.margin_right = static_cast<double>(pick(30));
    s.page_length = random() % 2 != 0;
    // A quarter of the rounds name the encoding and another quarter choose pages. The first range
    // ends at page 7 at the latest and the second begins at 9 or later, so the two never overlap.
    switch (random() % 4) {
      case 0: s.encoding = euc ? Encoding::kEucJp : Encoding::kUtf8; break;
      case 1: s.pages = {{1 + pick(3), 2 + pick(6)}, {9 + pick(5), 30}}; break;
      default: break;  // told from the text
    }
    // About half the rounds cut the text into pieces of at most 100 bytes, which often split a
    // character or a run; the others allow up to 70000, often the whole text at once.
    const std::size_t piece = 1 + pick(random() % 2 != 0 ? 100u : 70000u);
    const bool gaiji = random() % 2 != 0;
    expect_same(text, s, piece, gaiji, "round " + std::to_string(round) + (gaiji ? ", user-defined kanji" : ""));
    // expect_same() reports without ending the test, so this stops at the first round that fails.
    if (HasFailure()) return;
  }
}

TEST(Runs, RealText) {
  std::string utf8;
  for (const std::string& page : tests::manual_pages()) {
    // Pages with little Japanese are passed over, and gathering stops once the text exceeds 4 MiB;
    // over 1 MiB is required below.
    if (tests::japanese_characters(page) < 100) continue;
    utf8 += page;
    if (utf8.size() > (4u << 20)) break;
  }
  ASSERT_GT(utf8.size(), 1u << 20) << "the Japanese manual pages are missing: apt-get install manpages-ja";
  const std::string euc = kanaprint::tests::iconv_convert("EUC-JP//TRANSLIT", "UTF-8", utf8);
  // Searching back from position 0 can match only at the very start, so this fails, showing the
  // result, when it begins with "iconv".
  ASSERT_NE(euc.rfind("iconv", 0), 0u) << euc;
  for (const char* paper : {"A4", "A6"}) {
    TextSettings s;
    s.paper = paper;
    expect_same(utf8, s, 64 * 1024, true, std::string("UTF-8 on ") + paper);
    expect_same(euc, s, 64 * 1024, false, std::string("EUC-JP on ") + paper);
    // Set last because the settings are reused: the two calls above print every page, and the next
    // paper starts from fresh settings.
    s.pages = {{3, 40}, {200, 400}};
    expect_same(euc, s, 4096, true, std::string("EUC-JP, some pages, on ") + paper);
  }
}

}  // namespace
}  // namespace kanaprint::text
