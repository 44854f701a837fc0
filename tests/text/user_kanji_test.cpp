// SPDX-License-Identifier: Apache-2.0
// Characters the printer lacks drawn as user-defined kanji: which ones are
// drawn, where their definitions go, how the 94 codes are shared out, and
// whole jobs replayed on the printer's model, one of 200 such characters.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/in_memory.h"
#include "tests/support/kept_inputs.h"
#include "tests/support/process.h"
#include "text/text_job.h"
#include "tests/text/user_kanji_replay.h"
#include "text/user_kanji_slots.h"

namespace kanaprint::text {
namespace {

using kanaprint::tests::bytes_of;
using tests::NamingFont;

constexpr printer::Paper kA4 = {2976, 4209};

std::string hex_byte(std::uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// The converter's output as hex, each definition in its place as
// [77cc=U+XXXX], or [.77cc=U+XXXX&] framed by kanji mode off and on.
struct Recorded final : TextConverter::Output {
  std::string out;
  void begin() override {}
  bool text(std::span<const std::uint8_t> bytes) override {
    for (const std::uint8_t b : bytes) add(hex_byte(b));
    return true;
  }
  void page_done(std::size_t) override {}
  bool commands(std::span<const std::uint8_t> bytes) override {
    std::string_view b(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const bool framed = b.starts_with("\x1C\x2E") && b.ends_with("\x1C\x26");
    if (framed) b = b.substr(2, b.size() - 4);
    if (b.size() != 76 || !b.starts_with("\x1C\x32")) {
      add("[bad]");
      return true;
    }
    printer::UserKanjiPattern pattern;
    std::copy(b.begin() + 4, b.end(), pattern.begin());
    char text[32];
    std::snprintf(text, sizeof text, "[%s%02X%02X=U+%04X%s]", framed ? "." : "", static_cast<unsigned char>(b[2]),
                  static_cast<unsigned char>(b[3]), static_cast<unsigned>(NamingFont::named_by(pattern)),
                  framed ? "&" : "");
    add(text);
    return true;
  }
  void add(const std::string& token) {
    if (!out.empty()) out += ' ';
    out += token;
  }
};

struct Converted {
  std::string out;
  TextCounts counts;
};

Converted convert(const std::string& utf8, MissingCharacters& font) {
  static const std::string prologue = kanaprint::tests::default_prologue();
  Recorded recorded;
  TextConverter::Settings s;
  s.encoding = Encoding::kUtf8;
  s.paper = kA4;
  s.prologue = bytes_of(prologue);
  s.missing = &font;
  TextConverter converter(s, recorded);
  converter.feed(bytes_of(utf8));
  converter.finish();
  return {recorded.out, converter.counts()};
}

struct Case {
  const char* name;
  const char* text;  // UTF-8
  const char* want;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"DefinedBeforeTheLineThatPrintsIt", "AB\n髙C\n", "41 42 0A [7721=U+9AD9] F7 A1 43 0A"},
    {"DefinedOnceAJob", "髙\n髙\n", "[7721=U+9AD9] F7 A1 0A F7 A1 0A"},
    {"EachNewOneBeforeItsLine", "山﨑 A髙\n", "[7721=U+FA11] [7722=U+9AD9] BB B3 F7 A1 20 41 F7 A2 0A"},
    {"AfterTheWhiteSpaceThatStartsTheLine", "\n  髙", "0A 20 20 [7721=U+9AD9] F7 A1"},
    {"StandInGivesWayToTheFont", "①㈱", "[7721=U+2460] [7722=U+3231] F7 A1 F7 A2"},
    {"ExactEquivalentKeepsItsCode", "～", "A1 C1"},               // FULLWIDTH TILDE is the wave dash
    {"CompatibilityKanjiKeepsItsKanji", "\uF9DC", "CE B4"},  // 隆
    {"CombiningMarkIsNeverDrawn", "e\u0301", "65"},
    {"InvalidBytesAreNeverDrawn", "\xFF", "A2 AE"},
    {"FontWithoutItGivesTheStandIn", "\u2461", "28 32 29"},    // ② lacking: (2)
    {"FontWithoutItGivesTheGeta", "\U0001F363", "A2 AE"},
};

class UserKanjiCase : public ::testing::TestWithParam<Case> {};

TEST_P(UserKanjiCase, DefinitionsGoBeforeTheirLine) {
  NamingFont font(U"\u2461\U0001F363");
  EXPECT_EQ(convert(GetParam().text, font).out, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserKanjiCase, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(UserKanji, Counted) {
  NamingFont font(U"\U0001F363");
  const Converted c = convert("髙橋髙\U0001F363①\u2116", font);
  EXPECT_EQ(c.counts.downloaded, 4u);  // 髙 髙 ① №
  EXPECT_EQ(c.counts.definitions, 3u);
  EXPECT_EQ(c.counts.substituted, 0u);
  EXPECT_EQ(c.counts.geta, 1u);
  EXPECT_EQ(std::u32string(c.counts.downloaded_examples.data(), 3), U"髙①№");
}

// A line that begins where the one before it wrapped is inside a kanji
// run: its definitions go there framed by kanji mode off and on.
TEST(UserKanji, LineBegunAtAWrapInsideAKanjiRun) {
  NamingFont font;
  std::string text;
  for (int i = 0; i < 60; ++i) text += "亜";  // B0 A1, more than a line holds
  const std::string out = convert(text + "髙", font).out;
  const std::size_t at = out.find("[.7721=U+9AD9&]");
  ASSERT_NE(at, std::string::npos) << out;
  const std::size_t fit = at / 6;  // "B0 A1 " a kanji
  EXPECT_GT(fit, 30u);
  EXPECT_LT(fit, 60u);
  std::string want;
  for (std::size_t i = 0; i < fit; ++i) want += "B0 A1 ";
  EXPECT_EQ(out.substr(0, at), want);
}

// A printed line too long to hold (tab after tab past the last stop) gets
// no definition before it any more: a character new to it is a geta mark.
TEST(UserKanji, LineTooLongToHoldGetsTheGeta) {
  NamingFont font;
  const Converted c = convert("A" + std::string(70000, '\t') + "髙", font);
  EXPECT_EQ(c.out.find('['), std::string::npos);
  EXPECT_EQ(c.out.substr(c.out.size() - 5), "A2 AE");
  EXPECT_EQ(c.counts.geta, 1u);
  EXPECT_EQ(c.counts.downloaded, 0u);
}

// The 94 codes: a character keeps its code; a new one takes a code never
// used, then the least recently used, never one of its own line or of the
// wrapped line before it.
TEST(UserKanjiSlots, SharedOutLeastRecentlyUsedFirst) {
  UserKanjiSlots slots;
  const auto take = [&slots](char32_t c, bool can_define = true) { return slots.take(c, can_define); };
  slots.begin_line(false);
  for (char32_t c = 1; c <= 94; ++c) {
    const UserKanjiSlots::Slot s = take(c);
    EXPECT_EQ(s.code, 0x7720 + c);
    EXPECT_TRUE(s.define);
  }
  EXPECT_EQ(take(95).code, 0) << "no code is free in a line that prints all 94";
  EXPECT_FALSE(take(5).define) << "a character keeps its code";

  slots.begin_line(true);
  EXPECT_EQ(take(95).code, 0) << "the wrapped line before still holds every code";
  EXPECT_EQ(take(1).code, 0x7721);

  slots.begin_line(false);
  EXPECT_EQ(take(96, false).code, 0) << "nothing can go before the line";
  const UserKanjiSlots::Slot s = take(96);
  EXPECT_EQ(s.code, 0x7722) << "2 was used longest ago (1 in the line before)";
  EXPECT_TRUE(s.define);
  EXPECT_EQ(take(2).code, 0x7723) << "2 is new again, and 3 the oldest";
}

std::string utf8_of(const std::u32string& text) {
  std::string utf8;
  for (const char32_t c : text) {
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else {
      utf8 += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
               static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return utf8;
}

struct JobCase {
  const char* name;
  const char* paper;
  printer::Paper size;  // 1/360 inch
  int cpi;
  std::size_t copies;
  std::size_t longest;  // characters in a line of the text, at most
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

const JobCase kJobs[] = {
    {"A4", "A4", kA4, 10, 1, 70},
    {"A4TwoCopies", "A4", kA4, 10, 2, 70},
    // 87 kanji a line: a line and the wrapped one before it can hold more
    // than 94 codes, and a line more than the codes it finds free.
    {"A3FifteenCpi", "A3", {4209, 5952}, 15, 1, 250},
};

class UserKanjiJob : public ::testing::TestWithParam<JobCase> {};

// A job of 200 characters the printer lacks, in lines of every length
// (some wrap, some wrap inside a kanji run), among kanji, kana and ASCII:
// replayed on the printer's model, every code is printed with the pattern
// of its character, and no code is redefined while the printer holds a
// line that prints it. A character that finds no code free in its line is
// a geta mark.
TEST_P(UserKanjiJob, TwoHundredCharactersReplayed) {
  const JobCase& c = GetParam();
  std::u32string pool;
  for (char32_t k = 0x3400; pool.size() < 200; k += 3) pool.push_back(k);  // CJK Extension A
  std::minstd_rand random(16);
  std::u32string text;
  std::u32string want;
  for (std::size_t line = 0; line < 400; ++line) {
    const std::size_t length = random() % c.longest;
    for (std::size_t i = 0; i < length; ++i) {
      const auto pick = random() % 10;
      if (pick < 5) {
        const char32_t k = pool[line < 100 ? (line * 7 + i) % 200 : random() % 200];
        text.push_back(k);
        want.push_back(k);
      } else {
        text.push_back(pick < 7 ? U'亜' : pick < 8 ? U'か' : pick < 9 ? U' ' : U'x');
      }
    }
    text.push_back(U'\n');
  }

  NamingFont font;
  TextSettings s;
  s.encoding = Encoding::kUtf8;
  s.paper = c.paper;
  s.cpi = c.cpi;
  s.copies = static_cast<int>(c.copies);
  s.missing = &font;
  std::string bytes;
  PrinterOut out(kanaprint::tests::append_to(bytes));
  TextJob job(s, out, nullptr, "kanaprint", "", stderr);
  job.feed(bytes_of(utf8_of(text)));
  ASSERT_EQ(job.finish(), 0);
  const TextCounts& counts = job.counts();
  EXPECT_EQ(counts.downloaded + counts.geta, want.size());
  EXPECT_GT(counts.definitions, 200u) << "codes were shared out again";

  const tests::Replay replay = tests::replay_user_kanji(bytes_of(bytes), c.size);
  EXPECT_EQ(replay.failure, "");
  EXPECT_EQ(replay.printed.size(), c.copies * counts.downloaded);
  EXPECT_EQ(replay.definitions, c.copies * counts.definitions);
  const std::u32string copy = replay.printed.substr(0, counts.downloaded);
  EXPECT_TRUE(tests::is_subsequence(copy, want)) << "a code printed another character's pattern";
  for (std::size_t i = 1; i < c.copies; ++i) EXPECT_TRUE(replay.printed.substr(i * copy.size(), copy.size()) == copy);
  if (c.longest < 100) {
    EXPECT_EQ(counts.geta, 0u) << "39 kanji a line always find a code";
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, UserKanjiJob, ::testing::ValuesIn(kJobs),
                         [](const auto& p) { return std::string(p.param.name); });

// The fuzz target's seeds and the inputs that once failed it.
TEST(UserKanji, KeptFuzzInputsKeepTheChecks) {
  kanaprint::tests::expect_kept_inputs_pass(KANAPRINT_TEXT_TESTS_DIR, {"corpus/user_kanji", "regressions/user_kanji"}, tests::check_user_kanji_job);
}

}  // namespace
}  // namespace kanaprint::text
