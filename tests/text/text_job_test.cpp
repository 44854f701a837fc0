// SPDX-License-Identifier: Apache-2.0
// The text job with its printer side on a thread of its own: the same
// bytes, pages, messages and status as on one thread, however the text is
// cut; an output that fails stops the job soon, with one report and
// nothing written after; what the printer side throws comes out of
// finish(), and a job that goes unfinished still joins its thread.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file.h"
#include "tests/support/in_memory.h"
#include "tests/support/job_bytes.h"
#include "tests/text/user_kanji_replay.h"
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
  std::size_t fed = 0;  // bytes of the text fed before the job took no more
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

Printed print(const std::string& text, TextSettings s, bool thread, std::size_t piece,
              std::size_t limit = static_cast<std::size_t>(-1), int* calls_after = nullptr) {
  Printed p;
  tests::NamingFont font;
  s.missing = &font;
  s.printer_thread = thread;
  FailingSink sink{&p.bytes, limit};
  PrinterOut out(sink.sink());
  MemoryFile err;
  {
    TextJob job(s, out, [&p](std::size_t page, int) { p.pages.push_back(page); }, "kanaprint", "", err.get());
    const auto all = bytes_of(text);
    while (p.fed < all.size()) {
      const std::size_t n = std::min(piece, all.size() - p.fed);
      if (!job.feed(all.subspan(p.fed, n))) break;
      p.fed += n;
    }
    p.status = job.finish();
    p.definitions = job.counts().definitions;
  }
  p.messages = err.text();
  if (calls_after != nullptr) *calls_after = sink.calls_after;
  return p;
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
  ASSERT_EQ(one.status, 0) << one.messages;
  ASSERT_GT(one.definitions, 100u);
  ASSERT_GE(one.pages.size(), 4u);
  EXPECT_EQ(two.status, one.status);
  EXPECT_EQ(two.messages, one.messages);
  EXPECT_EQ(difference(one.bytes, two.bytes), "");
  EXPECT_EQ(two.pages, one.pages);
  for (std::size_t i = 0; i < two.pages.size(); ++i) ASSERT_EQ(two.pages[i], i + 1);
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
    TextJob job(
        s, out,
        [](std::size_t page, int) {
          if (page == 3) throw std::runtime_error("page 3");
        },
        "kanaprint", "", err.get());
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

}  // namespace
}  // namespace kanaprint::text
