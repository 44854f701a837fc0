// SPDX-License-Identifier: Apache-2.0
// The text job with its printer side on a thread of its own: the same
// bytes, pages, messages and status as on one thread, however the text is
// cut; an output that fails stops the job soon, with one report and
// nothing written after; what the printer side throws comes out of
// finish(), and a job that goes unfinished still joins its thread. With
// workers scanning the text ahead in chunks, the job is the same as
// without, wherever the chunks' edges fall.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "base/file.h"
#include "tests/support/in_memory.h"
#include "tests/support/job_bytes.h"
#include "tests/text/user_kanji_replay.h"
#include "printer/page_layout.h"
#include "printer/page_model.h"
#include "text/text_job.h"

namespace kanaprint::text {
namespace {

using kanaprint::tests::append_to;
using kanaprint::tests::bytes_of;
using kanaprint::tests::difference;

// Lines of ASCII, kana, kanji and characters the printer lacks (drawn as
// user-defined kanji, whose definitions go between the text), with form
// feeds: about `size` bytes of UTF-8 over many pages.
std::string mixed_text(std::size_t size) {
  static const char* const kWords[] = {"kanji ", "漢字", "かな", "ｶﾅ", "髙", "\t", "﨑", ""};
  std::string text;
  std::uint32_t state = 7;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    const unsigned words = state >> 27;
    for (unsigned i = 0; i < words; ++i) text += kWords[(state >> (i % 24)) % 8];
    // One of 700 emoji, which take the user-defined codes in turn.
    const char32_t emoji = 0x1F300 + (state >> 4) % 700;
    text += {'\xF0', static_cast<char>(0x80 | (emoji >> 12 & 0x3F)), static_cast<char>(0x80 | (emoji >> 6 & 0x3F)),
             static_cast<char>(0x80 | (emoji & 0x3F))};
    text += (state >> 8) % 97 == 0 ? "\f" : "\n";
  }
  return text;
}

struct Printed {
  std::string bytes;
  std::vector<std::size_t> pages;
  std::string messages;
  int status = -1;
  std::size_t definitions = 0;
  TextCounts counts;
  std::size_t fed = 0;  // bytes of the text fed (or read) before the job took no more
  int read_error = 0;
};

// A sink that takes the first `limit` bytes, then fails with EIO; any call
// after the failure is counted.
struct FailingSink {
  std::string* bytes;
  std::size_t limit;
  bool failed = false;
  int calls_after = 0;
  ByteSink sink() {
    return {[](void* context, std::span<const std::uint8_t> taken) {
              auto& s = *static_cast<FailingSink*>(context);
              if (s.failed) ++s.calls_after;
              if (s.failed || s.bytes->size() + taken.size() > s.limit) {
                s.failed = true;
                return EIO;
              }
              s.bytes->append(taken.begin(), taken.end());
              return 0;
            },
            this};
  }
};

// The job fed `text` in pieces of `piece` bytes, or, with `from`, the job
// reading `from` (its text).
Printed print(const std::string& text, TextSettings s, bool thread, std::size_t piece,
              std::size_t limit = static_cast<std::size_t>(-1), int* calls_after = nullptr, bool font_too = true,
              std::FILE* from = nullptr) {
  Printed p;
  tests::NamingFont font;
  s.missing = font_too ? &font : nullptr;
  s.printer_thread = thread;
  FailingSink sink{&p.bytes, limit};
  PrinterOut out(sink.sink());
  MemoryFile err;
  {
    TextJob job(s, out, [&p](std::size_t page, int) { p.pages.push_back(page); }, "kanaprint", "", err.get());
    const auto all = bytes_of(text);
    if (from != nullptr) {
      const off_t start = ftello(from);
      p.read_error = job.read(from);
      p.fed = static_cast<std::size_t>(ftello(from) - start);
    }
    while (from == nullptr && p.fed < all.size()) {
      const std::size_t n = std::min(piece, all.size() - p.fed);
      if (!job.feed(all.subspan(p.fed, n))) break;
      p.fed += n;
    }
    p.status = job.finish(p.read_error);
    p.definitions = job.counts().definitions;
    p.counts = job.counts();
  }
  p.messages = err.text();
  if (calls_after != nullptr) *calls_after = sink.calls_after;
  return p;
}

// A job that printed, `want`, and the same job another way: the same
// bytes, pages told in order, messages, counts and status.
void expect_same(const Printed& want, const Printed& got, std::size_t least_pages = 4) {
  ASSERT_EQ(want.status, 0) << want.messages;
  ASSERT_GE(want.pages.size(), least_pages);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.messages, want.messages);
  EXPECT_EQ(difference(want.bytes, got.bytes), "");
  EXPECT_EQ(got.pages, want.pages);
  for (std::size_t i = 0; i < got.pages.size(); ++i) ASSERT_EQ(got.pages[i], i + 1);
  const auto counts = [](const TextCounts& t) {
    return std::tuple(t.downloaded, t.definitions, t.substituted, t.geta, t.controls, t.downloaded_examples,
                      t.substituted_examples, t.geta_examples);
  };
  EXPECT_EQ(counts(got.counts), counts(want.counts));
}

struct SameCase {
  const char* name;
  std::size_t piece;
  int copies;
  std::vector<PageRange> pages;
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

const SameCase kSameCases[] = {
    {"Whole", static_cast<std::size_t>(-1), 1, {}},
    {"PiecesOf97", 97, 2, {}},
    {"AByteAtATime", 1, 1, {}},
    {"PageRanges", 4096, 1, {{2, 3}, {5, 9}, {40, static_cast<std::size_t>(-1)}}},
    {"PageRangesAByteAtATimeTwoCopies", 1, 2, {{3, 4}, {30, 31}}},
};

class SameAsOneThread : public ::testing::TestWithParam<SameCase> {};

// Over the ring's size, so that the text's side waits for the printer's.
TEST_P(SameAsOneThread, BytesPagesAndMessages) {
  const SameCase& c = GetParam();
  static const std::string text = mixed_text(1536 * 1024);
  TextSettings s;
  s.copies = c.copies;
  s.pages = c.pages;
  const Printed one = print(text, s, false, c.piece);
  const Printed two = print(text, s, true, c.piece);
  ASSERT_GT(one.definitions, 100u);
  expect_same(one, two);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameAsOneThread, ::testing::ValuesIn(kSameCases),
                         [](const auto& p) { return std::string(p.param.name); });

// An output that fails in the middle of a long text: the job stops taking
// text soon after, nothing is written after the failure, it is reported
// once, and the status is that of the job on one thread. The bytes that
// reached the output are a beginning of the job's, up to the last whole
// write that the output took (the writes are cut where the text's pieces
// fall, so they need not be those of the job on one thread).
TEST(PrinterThread, FailingOutputStopsTheJob) {
  static const std::string text = mixed_text(24u << 20);
  for (const int copies : {1, 2}) {
    TextSettings s;
    s.copies = copies;
    const Printed whole = print(text, s, true, 64 * 1024);
    ASSERT_EQ(whole.status, 0);
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{300} << 10, std::size_t{3} << 20}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << ", copies " << copies);
      int calls_after = -1;
      const Printed one = print(text, s, false, 64 * 1024, limit);
      const Printed two = print(text, s, true, 64 * 1024, limit, &calls_after);
      EXPECT_EQ(two.status, 1);
      EXPECT_EQ(two.status, one.status);
      EXPECT_EQ(two.messages, "kanaprint: Input/output error\n");
      EXPECT_EQ(two.messages, one.messages);
      EXPECT_EQ(calls_after, 0);
      EXPECT_LE(two.bytes.size(), limit);
      EXPECT_GT(two.bytes.size() + PrinterOut::kBlockSize + PrinterOut::kMinRoom, limit);
      EXPECT_EQ(difference(whole.bytes.substr(0, two.bytes.size()), two.bytes), "");
      // One copy is streamed: its text stops soon after the failure. Two
      // are held, and the failure shows only as the body is written.
      if (copies == 1) {
        EXPECT_LT(two.fed, limit + (8u << 20));
      }
    }
  }
}

// The pages' callback of a job whose printer side fails at page 3.
void throw_at_page_3(std::size_t page, int) {
  if (page == 3) throw std::runtime_error("page 3");
}

// What the printer side throws (here the pages' callback) comes out of
// finish(), its thread joined; a job that goes without finish() joins it
// too, the blocks still to come dropped.
TEST(PrinterThread, ExceptionsAndAnUnfinishedJobJoinTheThread) {
  static const std::string text = mixed_text(4u << 20);
  const auto all = bytes_of(text);
  TextSettings s;
  std::string bytes;
  MemoryFile err;
  {
    PrinterOut out(append_to(bytes));
    TextJob job(s, out, throw_at_page_3, "kanaprint", "", err.get());
    for (std::size_t at = 0; at < all.size() && job.feed(all.subspan(at, std::min<std::size_t>(65536, all.size() - at)));)
      at += 65536;
    EXPECT_THROW(job.finish(), std::runtime_error);
  }
  for (const std::size_t fed : {std::size_t{0}, std::size_t{100}, std::size_t{all.size() / 2}}) {
    PrinterOut out(append_to(bytes));
    TextJob job(s, out, nullptr, "kanaprint", "", err.get());
    job.feed(all.first(fed));
  }
}

// Text with the edges of the first pass in it, in UTF-8 or EUC-JP: lines
// short and long (longer than many chunks, so that chunks end within a
// line and a combining mark may begin one), runs of spaces and blank
// lines, form feeds and carriage returns, invalid sequences, kana and
// combining marks, and characters the printer lacks, some drawn as
// user-defined kanji (those only on one line in `lacking` when it is not
// 0), and two runs of white space longer than the converter holds.
std::string edge_text(std::size_t size, bool euc, unsigned lacking = 0) {
  static const char* const kUtf8[] = {
      "kanji ", "漢字", "かな", "か\u3099", "@\u309A", "ｶﾅ", "@髙", "\t", "\r", "    ", "\n\n\n", "\f",
      "\xFF", "\xE3\x81", "\xC0\xAF", "", "\u00A5", "@\u00E9", "\x01", "\n"};
  static const char* const kEuc[] = {
      "kanji ", "\xB4\xC1\xBB\xFA", "\xA4\xAB", "\xA4\xAB", "\xB4\xC1", "\x8E\xB6", "@\x8F\xB0\xA1",
      "\t", "\r", "    ", "\n\n\n", "\f", "\xFF", "\xA4", "", "\x8E\xFE", "@\xAD\xA1", "\x01",
      "\n", "\n"};
  static_assert(std::size(kUtf8) == std::size(kEuc));
  const char* const* words = euc ? kEuc : kUtf8;
  std::string text;
  std::uint32_t state = 11;
  for (unsigned line = 0; text.size() < size; ++line) {
    state = state * 1103515245u + 12345u;
    if (line == 2000 || line == 4000) text += std::string(70001, line == 2000 ? ' ' : '\n');
    // Now and then a line of a few thousand characters.
    const unsigned n = (state >> 9) % 307 == 0 ? 300 + (state >> 20) % 1200 : (state >> 27);
    for (unsigned i = 0; i < n; ++i) {
      state = state * 1103515245u + 12345u;
      // The font is asked of the words marked @ and of the empty one.
      const char* word = words[(state >> 16) % std::size(kUtf8)];
      const bool asks = *word == '@' || *word == 0;
      if (asks && lacking != 0 && line % lacking != 0) continue;
      text += word + (*word == '@' ? 1 : 0);
      if (*word != 0) continue;
      // One of 500 emoji, or of the JIS X 0212 characters that the printer
      // lacks, which take the user-defined codes in turn.
      const std::uint32_t pick = (state >> 4) % 500;
      if (euc) {
        text += {'\x8F', static_cast<char>(0xB0 + pick / 94), static_cast<char>(0xA1 + pick % 94)};
      } else {
        const char32_t emoji = 0x1F300 + pick;
        text += {'\xF0', static_cast<char>(0x80 | (emoji >> 12 & 0x3F)), static_cast<char>(0x80 | (emoji >> 6 & 0x3F)),
                 static_cast<char>(0x80 | (emoji & 0x3F))};
      }
    }
    text += (state >> 8) % 53 == 0 ? "\f" : "\n";
  }
  return text;
}

struct WorkersCase {
  const char* name;
  bool euc;
  unsigned lacking;  // 0: the font is asked in every line; -1: no font
  std::optional<Encoding> encoding;
  std::size_t chunk;
  std::size_t piece;
  int copies;
  std::vector<PageRange> pages;
};

constexpr std::size_t kWhole = static_cast<std::size_t>(-1);

void PrintTo(const WorkersCase& c, std::ostream* os) { *os << c.name; }

constexpr unsigned kNoFont = static_cast<unsigned>(-1);

const WorkersCase kWorkersCases[] = {
    {"Utf8", false, 0, std::nullopt, 256, kWhole, 1, {}},
    {"Utf8ChunksOfOne", false, 0, std::nullopt, 1, 4096, 1, {}},
    {"Utf8PiecesOf97ChunksOf61", false, 0, Encoding::kUtf8, 61, 97, 2, {}},
    {"Utf8AByteAtATime", false, 0, std::nullopt, 1000, 1, 1, {}},
    {"Utf8PageRanges", false, 0, std::nullopt, 300, 4096, 1, {{2, 3}, {5, 9}, {12, kWhole}}},
    {"Utf8FewDrawn", false, 97, std::nullopt, 256, kWhole, 1, {}},
    {"Utf8FewDrawnChunksOf61", false, 97, std::nullopt, 61, 1000, 2, {}},
    {"Utf8FewDrawnAByteAtATime", false, 97, std::nullopt, 4096, 1, 1, {}},
    {"Utf8NoFont", false, kNoFont, std::nullopt, 700, 1000, 1, {}},
    {"Utf8NoFontChunksOf61", false, kNoFont, std::nullopt, 61, 97, 2, {}},
    {"EucAuto", true, 0, std::nullopt, 256, 1000, 2, {}},
    {"EucNamed", true, 0, Encoding::kEucJp, 77, kWhole, 1, {}},
    {"EucNamedAByteAtATime", true, 0, Encoding::kEucJp, 4096, 1, 1, {}},
    {"EucPageRanges", true, 0, std::nullopt, 512, 333, 1, {{1, 1}, {4, 6}, {9, kWhole}}},
    {"EucFewDrawn", true, 97, std::nullopt, 256, 4096, 1, {}},
    {"EucFewDrawnChunksOf61", true, 97, Encoding::kEucJp, 61, 777, 2, {}},
    {"EucNoFont", true, kNoFont, std::nullopt, 1000, kWhole, 1, {}},
};

class Workers : public ::testing::TestWithParam<WorkersCase> {};

// The job with workers scanning chunks ahead, chunks small enough that
// their edges fall everywhere, against the job without.
TEST_P(Workers, SameBytesPagesCountsAndMessagesAsNone) {
  const WorkersCase& c = GetParam();
  const bool font = c.lacking != kNoFont;
  const std::string text = edge_text(300 * 1024, c.euc, font ? c.lacking : 0);
  TextSettings s;
  s.encoding = c.encoding;
  s.copies = c.copies;
  s.pages = c.pages;
  s.workers = 0;
  const Printed none = print(text, s, true, c.piece, kWhole, nullptr, font);
  s.workers = 3;
  s.chunk = c.chunk;
  const Printed some = print(text, s, true, c.piece, kWhole, nullptr, font);
  if (font) {
    ASSERT_GT(none.definitions, 10u);
  }
  expect_same(none, some);
}

INSTANTIATE_TEST_SUITE_P(Cases, Workers, ::testing::ValuesIn(kWorkersCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Where in the text each page is told done, as the converter hands it on.
struct Told final : TextConverter::Output {
  std::string euc;
  std::vector<std::size_t> at;  // the text's length when each page is told
  void begin() override {}
  bool text(std::span<const std::uint8_t> bytes) override {
    euc.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
  void page_done(std::size_t number) override {
    EXPECT_EQ(number, at.size() + 1);
    at.push_back(euc.size());
  }
  bool commands(std::span<const std::uint8_t>) override { return false; }
};

Told tell_pages(const std::string& text, std::size_t workers, std::size_t chunk, bool euc) {
  static const std::string prologue = kanaprint::tests::default_prologue();
  Told told;
  TextConverter::Settings s;
  s.paper = paper_of("A4");
  s.prologue = bytes_of(prologue);
  s.workers = workers;
  s.chunk = chunk;
  if (euc) s.encoding = Encoding::kEucJp;
  TextConverter converter(s, told);
  converter.feed(bytes_of(text));
  converter.finish();
  return told;
}

// For each page of the EUC-JP text `euc` (with no printer commands in
// it), replayed on the printer's page model: where the first character
// that prints after the page's end lies, the end of the text for the last.
std::vector<std::size_t> next_pages_begin(const std::string& euc) {
  printer::PageModel model(paper_of("A4"));
  printer::follow_stream(bytes_of(kanaprint::tests::default_prologue()), model);
  std::vector<std::size_t> begins;
  std::size_t ended = 0;  // pages ended, not yet begun
  for (std::size_t i = 0; i < euc.size();) {
    const auto b = static_cast<std::uint8_t>(euc[i]);
    const std::size_t pages = model.pages();
    std::size_t n = 1;
    if (b == '\n' || b == '\f' || b == '\r' || b == '\t') {
      model.control(b == '\n'   ? printer::Action::kLineFeed
                    : b == '\f' ? printer::Action::kFormFeed
                    : b == '\r' ? printer::Action::kCarriageReturn
                                 : printer::Action::kTab);
    } else {
      n = b >= 0x80 ? 2 : 1;
      model.put((b >= 0xA1 ? 2 : 1) * model.column());
    }
    ended += model.pages() - pages;
    if (b != ' ' && b >= 0x20) begins.insert(begins.end(), std::exchange(ended, 0), i);
    i += n;
  }
  begins.insert(begins.end(), ended + 1, euc.size());
  return begins;
}

// Each page is told done before the text of the next begins, with
// workers as on one thread, and as often.
TEST(Workers, TellEachPageBeforeTheNextBegins) {
  for (const bool euc : {false, true}) {
    const std::string text = edge_text(300 * 1024, euc, static_cast<unsigned>(-1));
    const Told one = tell_pages(text, 0, 64 * 1024, euc);
    const std::vector<std::size_t> begins = next_pages_begin(one.euc);
    ASSERT_GE(one.at.size(), 10u);
    ASSERT_EQ(begins.size(), one.at.size());
    for (const std::size_t chunk : {std::size_t{97}, std::size_t{4096}, std::size_t{64} * 1024}) {
      SCOPED_TRACE(testing::Message() << "chunk " << chunk << (euc ? ", EUC-JP" : ", UTF-8"));
      const Told some = tell_pages(text, 3, chunk, euc);
      EXPECT_EQ(difference(one.euc, some.euc), "");
      ASSERT_EQ(some.at.size(), one.at.size());
      for (std::size_t i = 0; i < some.at.size(); ++i) {
        ASSERT_LE(one.at[i], begins[i]) << "page " << i + 1;
        ASSERT_LE(some.at[i], begins[i]) << "page " << i + 1;
      }
    }
  }
}

// With the printer side on its own thread, each page is told, in order,
// after its bytes went to the job and before those of more than a block of
// the relay after it: at the output, less than a megabyte away from the
// page's end either way (what the output and the job hold unwritten, and
// the rest of the block). The pages are long (lines printed over one
// another), so that both bounds are narrower than a page.
TEST(PrinterThread, PagesToldAfterTheirBytesWithinABlock) {
  constexpr std::size_t kPages = 10;
  std::string text;
  for (std::size_t page = 1; page <= kPages; ++page) {
    for (int line = 0; line < 40000; ++line) text += "P" + std::to_string(page) + std::string(60, 'x') + "\r";
    if (page < kPages) text += "\f";
  }
  for (const std::size_t workers : {std::size_t{0}, std::size_t{3}}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    TextSettings s;
    s.workers = workers;
    std::string bytes;
    std::vector<std::pair<std::size_t, std::size_t>> told;  // page, bytes at the output then
    {
      PrinterOut out(append_to(bytes));
      MemoryFile err;
      TextJob job(s, out, [&](std::size_t page, int) { told.emplace_back(page, bytes.size()); }, "kanaprint", "",
                  err.get());
      const auto all = bytes_of(text);
      for (std::size_t at = 0; at < all.size(); at += 4096)
        ASSERT_TRUE(job.feed(all.subspan(at, std::min<std::size_t>(4096, all.size() - at))));
      ASSERT_EQ(job.finish(), 0) << err.text();
    }
    // Where each page's bytes end: its form feed (the job's own for the last).
    std::vector<std::size_t> ends;
    for (std::size_t at = bytes.find("P1x"); (at = bytes.find('\f', at)) != std::string::npos; ++at)
      ends.push_back(at + 1);
    ASSERT_GE(ends.size(), kPages);
    ASSERT_EQ(told.size(), kPages);
    for (std::size_t i = 0; i < kPages; ++i) {
      SCOPED_TRACE(testing::Message() << "page " << i + 1);
      EXPECT_EQ(told[i].first, i + 1);
      EXPECT_GT(told[i].second + (1u << 20), ends[i]);
      EXPECT_LT(told[i].second, ends[i] + (1u << 20));
    }
  }
}

// An output that fails while workers scan ahead: the job stops as it does
// without them, nothing written after the failure, the failure told once.
// Text with characters to draw on every line, which the job's converter
// converts itself, and text without, whose chunks the workers convert and
// the printer side reads where they lie.
TEST(Workers, FailingOutputStopsTheJob) {
  static const std::string drawn = mixed_text(6u << 20);
  static const std::string plain = edge_text(6u << 20, false);
  TextSettings s;
  s.workers = 3;
  s.chunk = 4096;
  for (const std::size_t limit : {std::size_t{0}, std::size_t{300} << 10, std::size_t{3} << 20}) {
    for (const bool thread : {false, true}) {
      for (const bool font : {true, false}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit << (thread ? ", thread" : "") << (font ? ", drawn" : ""));
        int calls_after = -1;
        const Printed p = print(font ? drawn : plain, s, thread, 64 * 1024, limit, &calls_after, font);
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.messages, "kanaprint: Input/output error\n");
        EXPECT_EQ(calls_after, 0);
        EXPECT_LE(p.bytes.size(), limit);
        EXPECT_LT(p.fed, limit + (8u << 20));
      }
    }
  }
}

// A printer side that stops (its pages' callback throws) while its blocks
// refer to the workers' text, however many chunks they refer to: finish()
// throws what it threw, and a job that goes without finish() joins its
// threads; neither waits for ever.
TEST(Workers, APrinterSideThatStopsLetsTheTextGo) {
  static const std::string text = edge_text(4u << 20, false);
  const auto all = bytes_of(text);
  for (const std::size_t chunk : {std::size_t{61}, std::size_t{4096}, std::size_t{64} * 1024}) {
    SCOPED_TRACE(testing::Message() << "chunk " << chunk);
    TextSettings s;
    s.workers = 3;
    s.chunk = chunk;
    for (const std::size_t page : {std::size_t{1}, std::size_t{40}}) {
      std::string bytes;
      MemoryFile err;
      PrinterOut out(append_to(bytes));
      TextJob job(
          s, out,
          [page](std::size_t done, int) {
            if (done == page) throw std::runtime_error("page");
          },
          "kanaprint", "", err.get());
      for (std::size_t at = 0; at < all.size() && job.feed(all.subspan(at, std::min<std::size_t>(4096, all.size() - at)));)
        at += 4096;
      EXPECT_THROW(job.finish(), std::runtime_error);
    }
    for (const std::size_t fed : {std::size_t{100} << 10, all.size()}) {
      std::string bytes;
      MemoryFile err;
      PrinterOut out(append_to(bytes));
      TextJob job(s, out, nullptr, "kanaprint", "", err.get());
      job.feed(all.first(fed));
    }
  }
}

// A regular file holding `text` after `offset` bytes of something else,
// standing at the text.
File file_of(const std::string& text, std::size_t offset = 0) {
  File f(std::tmpfile());
  const std::string before(offset, '\xFF');
  EXPECT_EQ(std::fwrite(before.data(), 1, before.size(), f.get()), before.size());
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), f.get()), text.size());
  EXPECT_EQ(std::fflush(f.get()), 0);
  EXPECT_EQ(fseeko(f.get(), static_cast<off_t>(offset), SEEK_SET), 0);
  return f;
}

// `lines` lines of `line` bytes each (kanji, kana and ASCII in EUC-JP or
// UTF-8, the line feed last) after a first line of `first` bytes: read
// `line` bytes at a time from a multiple of `line`, each read ends `line -
// first` bytes past the last line feed in it.
std::string lines_text(std::size_t lines, std::size_t line, std::size_t first, bool euc) {
  static const char* const kUtf8[] = {"漢字", "かな", "kanji ", "ｶﾅ"};
  static const char* const kEuc[] = {"\xB4\xC1\xBB\xFA", "\xA4\xAB\xA4\xCA", "kanji ", "\x8E\xB6\x8E\xC5"};
  std::string text;
  for (std::size_t n = 0; n <= lines; ++n) {
    const std::size_t size = n == 0 ? first : line;
    std::string l;
    for (std::size_t w = n;; ++w) {
      const std::string word = (euc ? kEuc : kUtf8)[w % 4];
      if (l.size() + word.size() + 1 > size) break;
      l += word;
    }
    l.resize(size - 1, 'x');
    text += l + '\n';
  }
  return text;
}

struct ReadCase {
  const char* name;
  std::string text;
  std::optional<Encoding> encoding;
  std::size_t chunk;
  std::size_t carry;
  std::size_t offset = 0;
  std::vector<PageRange> pages = {};
};

// A regular file read by a thread of its own straight into the workers'
// chunks, each chunk cut after its last line feed with the end of the line
// carried to the next: the job is the job fed the text with no workers,
// wherever the reads and the lines' ends fall. The reads begin after the
// first block that tells the encoding, at a multiple of the chunks here.
TEST(Workers, ReadingAFileIsFeedingItsText) {
  constexpr std::size_t kLine = 256;
  constexpr std::size_t kRoom = 16;
  const ReadCase cases[] = {
      {"NothingCarried", lines_text(1600, kLine, kLine, true), Encoding::kEucJp, kLine, kRoom},
      {"TheRoomCarried", lines_text(1600, kLine, kLine - kRoom, true), Encoding::kEucJp, kLine, kRoom},
      {"MoreThanTheRoom", lines_text(1600, kLine, kLine - kRoom - 1, true), Encoding::kEucJp, kLine, kRoom},
      {"TheRoomCarriedUtf8Told", lines_text(1600, kLine, kLine - kRoom, false), std::nullopt, kLine, kRoom},
      {"MoreThanTheRoomUtf8Told", lines_text(1600, kLine, kLine - kRoom - 1, false), std::nullopt, kLine, kRoom},
      // 1024 lines of 256 bytes: the file ends with a read, the next reads
      // nothing.
      {"AMultipleOfTheRead", lines_text(1023, kLine, kLine, false), Encoding::kUtf8, kLine, kRoom},
      {"NoLineFeed", std::string(300000, 'x') + "\xE6\xBC\xA2" + std::string(300000, 'y'), std::nullopt, 4096,
       kRoom},
      {"OneLine", "\xE6\xBC\xA2\xE5\xAD\x97 kanji\n", std::nullopt, kLine, kRoom},
      {"Empty", "", std::nullopt, kLine, kRoom},
      {"FromWhereItStands", lines_text(1600, kLine, 100, true), Encoding::kEucJp, kLine, kRoom, 1000},
      {"EdgesUtf8", edge_text(600 * 1024, false), std::nullopt, 61, 8},
      {"EdgesEuc", edge_text(600 * 1024, true), Encoding::kEucJp, 4096, 1024},
      {"EdgesPageRanges", edge_text(600 * 1024, false), std::nullopt, 300, 64, 0, {{2, 3}, {9, kWhole}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextSettings s;
    s.encoding = c.encoding;
    s.pages = c.pages;
    s.workers = 0;
    const Printed fed = print(c.text, s, true, kWhole);
    s.workers = 3;
    s.chunk = c.chunk;
    s.carry = c.carry;
    const File file = file_of(c.text, c.offset);
    const Printed read = print(c.text, s, true, kWhole, kWhole, nullptr, true, file.get());
    EXPECT_EQ(read.read_error, 0);
    EXPECT_EQ(read.fed, c.text.size());
    expect_same(fed, read, 0);
  }
}

// The job reading `in`, whose descriptor from page 3 on is one that
// cannot be read: the error is returned and the job fails, with the pages
// before it printed in order, and not all of them.
void expect_read_fails_from_page_3(const TextSettings& s, std::FILE* in) {
  std::string bytes;
  std::vector<std::size_t> pages;
  MemoryFile err;
  PrinterOut out(append_to(bytes));
  const File unreadable(std::fopen("/dev/null", "w"));
  {
    TextJob job(
        s, out,
        [&](std::size_t page, int) {
          pages.push_back(page);
          if (page == 3) {
            ASSERT_GE(dup2(fileno(unreadable.get()), fileno(in)), 0);
          }
        },
        "kanaprint", "", err.get());
    EXPECT_EQ(job.read(in), EBADF);
    EXPECT_EQ(job.finish(EBADF), 1);
  }
  ASSERT_GE(pages.size(), 3u);
  EXPECT_LT(pages.size(), 1000u);
  for (std::size_t i = 0; i < pages.size(); ++i) ASSERT_EQ(pages[i], i + 1);
}

// A read that fails midway ends the text there: the error is returned and
// the job fails, with the pages before it printed. What the job's side
// throws comes out of read(), the reader joined.
TEST(Workers, AFailedReadOrAThrowEndsTheReading) {
  static const std::string text = mixed_text(8u << 20);
  TextSettings s;
  s.workers = 3;
  s.chunk = 4096;
  s.printer_thread = false;
  const File file = file_of(text);
  expect_read_fails_from_page_3(s, file.get());

  const File again = file_of(text);
  std::string bytes;
  MemoryFile err;
  PrinterOut out(append_to(bytes));
  TextJob job(s, out, throw_at_page_3, "kanaprint", "", err.get());
  EXPECT_THROW(job.read(again.get()), std::runtime_error);
}

// A job that takes no more (its output failed, or past the last page
// chosen) stops reading soon after.
TEST(Workers, ReadingStopsWithTheJob) {
  static const std::string text = mixed_text(24u << 20);
  const File file = file_of(text);
  TextSettings s;
  s.workers = 3;
  s.chunk = 4096;
  for (const bool thread : {false, true}) {
    SCOPED_TRACE(thread ? "printer thread" : "one thread");
    int calls_after = -1;
    ASSERT_EQ(fseeko(file.get(), 0, SEEK_SET), 0);
    const Printed p = print(text, s, thread, kWhole, 300 << 10, &calls_after, true, file.get());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.messages, "kanaprint: Input/output error\n");
    EXPECT_EQ(calls_after, 0);
    EXPECT_LT(p.fed, 8u << 20);
  }
  s.pages = {{1, 2}};
  ASSERT_EQ(fseeko(file.get(), 0, SEEK_SET), 0);
  const Printed p = print(text, s, true, kWhole, kWhole, nullptr, true, file.get());
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.pages.size(), 2u);
  EXPECT_LT(p.fed, 8u << 20);
}

// A pipe whose writer thread writes `text` in pieces of the sizes in
// `pieces` in turn, pausing after every 16th, and then, held open, keeps
// its end open until done() (or, so that a job that hangs fails rather
// than hangs the test, 20 s). Writes to a pipe whose reader went fail,
// and end the writing.
class PipeFeed {
 public:
  PipeFeed(std::string text, std::vector<std::size_t> pieces, bool pause, bool nonblocking, bool held_open)
      : text_(std::move(text)) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    if (nonblocking) {
      EXPECT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    }
    in_.reset(fdopen(fds[0], "rb"));
    writer_ = std::thread([this, fd = fds[1], pieces = std::move(pieces), pause, held_open] {
      std::size_t at = 0;
      for (std::size_t n = 0; at < text_.size(); ++n) {
        const std::size_t size = std::min(pieces[n % pieces.size()], text_.size() - at);
        const ssize_t put = write(fd, text_.data() + at, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
        if (pause && n % 16 == 15) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      if (held_open) {
        std::unique_lock lock(mutex_);
        timed_out_ = !changed_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; });
      }
      close(fd);
    });
  }
  ~PipeFeed() {
    done();
    in_.reset();  // a writer still writing fails
    if (writer_.joinable()) writer_.join();
  }
  std::FILE* in() const { return in_.get(); }
  void done() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
  }
  // The writer gave up waiting for done(); the pipe is closed.
  bool timed_out() {
    in_.reset();
    done();
    writer_.join();
    return timed_out_;
  }

 private:
  std::string text_;
  File in_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool timed_out_ = false;
  std::thread writer_;
};

// A write to a pipe whose reader went fails rather than ends the test.
struct NoSigpipe {
  struct sigaction before {};
  NoSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
  }
  ~NoSigpipe() { sigaction(SIGPIPE, &before, nullptr); }
};

// A pipe read by a thread of its own into the workers' chunks, whatever
// its writer writes at a time and however it pauses, and a non-blocking
// one: the job is the job fed the text with no workers.
TEST(Workers, ReadingAPipeIsFeedingItsText) {
  struct PipeCase {
    const char* name;
    std::string text;
    std::optional<Encoding> encoding;
    std::vector<std::size_t> pieces;
    bool pause = false;
    bool nonblocking = false;
  };
  const std::vector<std::size_t> odd = {1, 7, 4093, 65537, 3, 20000, 4097};
  const PipeCase cases[] = {
      {"AByteAtATime", edge_text(96 * 1024, false), std::nullopt, {1}, true},
      {"OddPiecesUtf8Told", edge_text(600 * 1024, false), std::nullopt, odd, true},
      {"OddPiecesEuc", edge_text(600 * 1024, true), Encoding::kEucJp, odd, true},
      {"Nonblocking", edge_text(600 * 1024, false), std::nullopt, odd, true, true},
      {"WholeWrites", mixed_text(2u << 20), std::nullopt, {1u << 20}},
      {"OneLine", "\xE6\xBC\xA2\xE5\xAD\x97 kanji\n", Encoding::kUtf8, {1}},
      {"ClosedAtOnce", "", std::nullopt, {1}},
      {"ClosedAtOnceEncodingNamed", "", Encoding::kEucJp, {1}},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextSettings s;
    s.encoding = c.encoding;
    s.workers = 0;
    const Printed fed = print(c.text, s, true, kWhole);
    s.workers = 3;
    s.chunk = 4096;
    s.carry = 64;
    PipeFeed pipe(c.text, c.pieces, c.pause, c.nonblocking, false);
    const Printed read = print(c.text, s, true, kWhole, kWhole, nullptr, true, pipe.in());
    EXPECT_EQ(read.read_error, 0);
    expect_same(fed, read, 0);
  }
}

// A job that takes no more (its output failed, or past the last page
// chosen) ends while its pipe's writer, silent after the text it wrote,
// keeps the pipe open; a read that fails midway ends the text there with
// its error.
TEST(Workers, ReadingAPipeStopsWithTheJob) {
  const NoSigpipe no_sigpipe;
  static const std::string text = mixed_text(4u << 20);
  TextSettings s;
  s.workers = 3;
  s.chunk = 4096;
  for (const bool thread : {false, true}) {
    SCOPED_TRACE(thread ? "printer thread" : "one thread");
    PipeFeed pipe(text.substr(0, 1u << 20), {65536}, false, false, true);
    int calls_after = -1;
    const Printed p = print(text, s, thread, kWhole, 300 << 10, &calls_after, true, pipe.in());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.messages, "kanaprint: Input/output error\n");
    EXPECT_EQ(calls_after, 0);
    EXPECT_FALSE(pipe.timed_out());
  }
  // The writer writes 256 KiB and falls silent, while the job, reading
  // ahead in chunks of 64 KiB, stops before their end: its output fails,
  // or the text is past the last page chosen. The reader, which read
  // them all, waits for more.
  const std::string written = text.substr(0, 256 * 1024);
  s.chunk = 64 * 1024;
  {
    PipeFeed pipe(written, {4096}, false, false, true);
    const Printed p = print(written, s, false, kWhole, 64 << 10, nullptr, true, pipe.in());
    EXPECT_EQ(p.status, 1);
    EXPECT_FALSE(pipe.timed_out());
  }
  {
    s.pages = {{1, 20}};
    PipeFeed pipe(written, {4096}, false, false, true);
    const Printed p = print(written, s, true, kWhole, kWhole, nullptr, true, pipe.in());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.pages.size(), 20u);
    EXPECT_FALSE(pipe.timed_out());
    s.pages.clear();
  }
  s.chunk = 4096;
  s.printer_thread = false;
  PipeFeed pipe(text, {65536}, false, false, false);
  expect_read_fails_from_page_3(s, pipe.in());
}

}  // namespace
}  // namespace kanaprint::text
