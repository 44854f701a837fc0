// SPDX-License-Identifier: Apache-2.0
// The properties of the fuzz targets. Each input is run through the library
// in several ways that must agree byte for byte, and the result is checked
// against what every body, set-up sequence and job must look like.
#include "tests/fuzz/properties.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "body/body_writer.h"
#include "body/convert_body.h"
#include "driver/job.h"
#include "base/bytes.h"
#include "base/settings.h"
#include "options/options.h"
#include "setup/prologue.h"
#include "tests/support/in_memory.h"
#include "tests/support/job_bytes.h"

namespace kanaprint::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

constexpr std::size_t kNone = std::dynamic_extent;

// Kanji codes a body input can choose; the last three are invalid.
constexpr int kKanjiCodes[] = {kEucJp, kShiftJis, kJis, 3, -1, 255};

// A job with more copies than this is not run, unless its copies are
// empty: its output grows with them and tells nothing more.
constexpr std::int32_t kMaxCopies = 16;

// The end of every set-up sequence: the horizontal and vertical tab stops.
const std::string kTabStops = tests::tab_stops();
const ByteSpan kTabStopBytes = tests::bytes_of(kTabStops);
// The set-up sequence without a page length: pitch 2, line spacing 3,
// typefaces 3 + 6, character set 3, margins 6, then the tab stops.
const std::size_t kPrologueSize = 23 + kTabStops.size();

// A printer output whose bytes are kept in memory.
struct MemoryOut {
  Bytes bytes;
  PrinterOut out{tests::append_to(bytes)};
};

using tests::around;
using tests::hex;
using tests::MemoryIn;
using tests::MemoryStream;

// Empty when `got` is `want`; else what differs, under the name `what`.
std::string compare(std::string_view what, ByteSpan want, ByteSpan got) {
  const std::string diff = tests::difference(want, got);
  return diff.empty() ? diff : std::string(what) + ": " + diff;
}

std::size_t count(ByteSpan bytes, std::uint8_t b) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), b));
}

// The input cut into pieces of sizes drawn from a seed: mostly small, some
// beyond the converter's chunks, now and then an empty piece.
class Cutter {
 public:
  explicit Cutter(std::uint8_t seed) : state_(0x9E3779B9u ^ (seed * 0x01000193u)) {
    if (state_ == 0) state_ = 1;
  }
  std::uint32_t next() {  // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::size_t piece() {
    const std::uint32_t r = next();
    switch (r & 3) {
      case 0: return 1 + (r >> 2) % 4;
      case 1: return 1 + (r >> 2) % 32;
      case 2: return 1 + (r >> 2) % 1024;
      default: return 1 + (r >> 2) % 70000;
    }
  }
  bool empty_piece() { return (next() & 15) == 0; }

 private:
  std::uint32_t state_;
};

struct BodyCase {
  int kanji_code;
  int filter_mode;
};

// Converts `input` with a fresh converter through a writer in `mode`, fed
// whole or in the pieces `cutter` draws.
Bytes convert(const BodyCase& c, BodyWriter::Mode mode, ByteSpan input, Cutter* cutter,
              std::string& failure) {
  MemoryOut out;
  MemoryStream err;
  {
    BodyWriter writer(mode, &out.out, err.get());
    BodyConverter converter(c.kanji_code, c.filter_mode, err.get());
    bool ok = writer.start();
    while (ok && !input.empty()) {
      if (cutter != nullptr && cutter->empty_piece()) ok = converter.feed({}, writer);
      const std::size_t n = cutter ? std::min(cutter->piece(), input.size()) : input.size();
      ok = ok && converter.feed(input.first(n), writer);
      input = input.subspan(n);
    }
    ok = ok && converter.finish(writer);
    if (mode == BodyWriter::Mode::Hold)
      writer.write_held(out.out);
    else
      writer.flush();
    if (!ok && failure.empty()) failure = "the converter ran out of memory";
  }
  if (out.out.close() != 0 && failure.empty()) failure = "the memory output failed";
  const std::string report = err.text();
  if (!report.empty() && failure.empty()) failure = "the converter reported: " + hex(report);
  return std::move(out.bytes);
}

// Converts each line with a converter of its own: no state may pass from
// one line to the next.
Bytes convert_by_lines(const BodyCase& c, ByteSpan input, std::string& failure) {
  MemoryOut out;
  MemoryStream err;
  {
    BodyWriter writer(BodyWriter::Mode::Stream, &out.out, err.get());
    if (!writer.start()) failure = "the output has no room";
    std::optional<BodyConverter> converter;
    while (!input.empty()) {
      const auto lf = std::find(input.begin(), input.end(), kLineFeed);
      const std::size_t n = static_cast<std::size_t>(lf - input.begin()) + (lf != input.end());
      converter.emplace(c.kanji_code, c.filter_mode, err.get());
      if (!converter->feed(input.first(n), writer) || !converter->finish(writer))
        failure = "the converter ran out of memory";
      input = input.subspan(n);
    }
    writer.flush();
  }
  out.out.close();
  return std::move(out.bytes);
}

// Converts `input` read from a stream, as a job of one copy without its
// form feed does: the output less the set-up sequence and the job end.
Bytes convert_stream(const BodyCase& c, ByteSpan input, std::string& failure) {
  MemoryIn in(input);
  MemoryOut out;
  MemoryStream err;
  JobSettings settings;
  settings.kanji_code = c.kanji_code;
  settings.filter_mode = c.filter_mode;
  settings.new_page = 1;
  const int status = print_stream(settings, in.get(), out.out, "", err.get());
  if (status != 0) failure = "the job over a stream ended with status " + std::to_string(status);
  const Bytes& job = out.bytes;
  if (job.size() < kPrologueSize + sizeof kReset) {
    if (failure.empty()) failure = "the job over a stream is not framed: " + hex(job);
    return {};
  }
  return Bytes(job.begin() + static_cast<std::ptrdiff_t>(kPrologueSize), job.end() - sizeof kReset);
}

// Where the last KANJI ON of a line that no KANJI OFF follows before the
// line feed (or the end) is; npos when every one is closed.
std::size_t unclosed_kanji_on(ByteSpan body) {
  std::size_t open = kNone;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == kLineFeed) {
      if (open != kNone) return open;
      continue;
    }
    if (body[i] != kFs || i + 1 == body.size()) continue;
    if (body[i + 1] == '&' && open == kNone) open = i;
    if (body[i + 1] == '.') open = kNone;
    if (body[i + 1] == '&' || body[i + 1] == '.') ++i;
  }
  return open;
}

std::string check_body_bytes(const BodyCase& c, ByteSpan input, ByteSpan body) {
  if (c.filter_mode == 1) return {};  // hex and raw lines write any bytes
  const auto esc = std::find(body.begin(), body.end(), kEsc);
  if (esc != body.end())
    return "ESC in the body: " + around(body, static_cast<std::size_t>(esc - body.begin()));
  const bool valid = c.kanji_code == kEucJp || c.kanji_code == kShiftJis || c.kanji_code == kJis;
  if (valid && count(body, kLineFeed) != count(input, kLineFeed))
    return "the body has " + std::to_string(count(body, kLineFeed)) + " line feeds, the input " +
           std::to_string(count(input, kLineFeed));
  // Literal FS bytes in the text pass through unchanged, and JIS text holds
  // designations of its own (as does an ESC $ B in the others): the framing,
  // and kanji runs of JIS X 0208 code positions alone, are promised for the
  // rest.
  if ((c.kanji_code == kEucJp || c.kanji_code == kShiftJis) && count(input, kEsc) == 0 &&
      count(input, kFs) == 0) {
    const std::size_t open = unclosed_kanji_on(body);
    if (open != kNone) return "FS & not closed by FS . in its line: " + around(body, open);
    const std::size_t control = tests::control_in_kanji_run(body);
    if (control != kNone) return "a byte outside 21..7E in a kanji run: " + around(body, control);
  }
  return {};
}

// The words of `data` split on NUL; none for empty data.
std::vector<std::string> split_words(ByteSpan data) {
  std::vector<std::string> words;
  if (data.empty()) return words;
  words.emplace_back();
  for (const std::uint8_t b : data) {
    if (b == 0)
      words.emplace_back();
    else
      words.back().push_back(static_cast<char>(b));
  }
  return words;
}

struct Setup {
  bool help = false;   // the help option was met
  bool opens_files = false;  // an input or output path was set
  Bytes prologue;      // the set-up sequence, or the usage text for help
  JobSettings settings;
};

// Parses the command line and writes the set-up sequence from it.
Setup run_setup(const std::vector<std::string>& words) {
  const tests::Argv args(tests::Argv::Whole{}, words);
  Setup s;
  s.help = !parse_options(args.argc(), args.argv(), s.settings);
  if (s.help) {
    MemoryStream usage;
    print_usage(program_name_of(args.argc(), args.argv()), usage.get());
    const std::string usage_text = usage.text();
    s.prologue.assign(usage_text.begin(), usage_text.end());
  } else {
    MemoryOut out;
    write_prologue(s.settings, out.out);
    out.out.close();
    s.prologue = std::move(out.bytes);
  }
  s.opens_files = s.settings.in_path != nullptr || s.settings.out_path != nullptr;
  // The string fields point into the words, which are gone now.
  s.settings.paper_symbol = nullptr;
  s.settings.in_path = nullptr;
  s.settings.out_path = nullptr;
  return s;
}

// What every set-up sequence looks like, whatever the settings were; the
// settings are those the sequence rewrote.
std::string check_prologue(ByteSpan p, const JobSettings& s) {
  const std::size_t page = p.size() - kPrologueSize;  // the page-length command
  if (s.special_mode == 0 ? p.size() != kPrologueSize
                          : p.size() != kPrologueSize + 3 && p.size() != kPrologueSize + 4)
    return "a set-up sequence of " + std::to_string(p.size()) + " bytes with special mode " +
           std::to_string(s.special_mode) + ": " + hex(p);
  const auto is = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    return std::equal(bytes.begin(), bytes.end(), p.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const std::string seq = ": " + hex(p);
  const bool pitch = (is(0, {0x1B, 0x50}) && s.font_width == 10.0) ||  // ESC P  10 cpi
                     (is(0, {0x1B, 0x4D}) && s.font_width == 12.0) ||  // ESC M  12 cpi
                     (is(0, {0x1B, 0x67}) && s.font_width == 15.0);    // ESC g  15 cpi
  if (!pitch) return "the pitch command disagrees with the pitch " + std::to_string(s.font_width) + seq;
  if (!is(2, {0x1B, 0x2B}) && !(is(2, {0x1B, 0x33}) && p[4] >= 0x80))  // ESC + n / ESC 3 n
    return "no line-spacing command" + seq;
  if (s.alpha_font < 0 || s.alpha_font > 11 ||
      !is(5, {0x1B, 0x6B, static_cast<std::uint8_t>(s.alpha_font)}))  // ESC k n  typeface
    return "the typeface command disagrees with the typeface " + std::to_string(s.alpha_font) + seq;
  if (s.kanji_font < 0 || s.kanji_font > 5 ||
      !is(8, {0x1C, 0x6B, static_cast<std::uint8_t>(s.kanji_font), 0x1C, 0x62, 0x00}))  // FS k n FS b 0
    return "the kanji typeface commands disagree with " + std::to_string(s.kanji_font) + seq;
  if (!is(14, {0x1B, 0x52, static_cast<std::uint8_t>(s.charset & 0xFF)}))  // ESC R n  character set
    return "the character set command disagrees with " + std::to_string(s.charset) + seq;
  if (page != 0 && !(is(17, {0x1B, 0x43}) && (page == 3 || p[19] == 0x00)))  // ESC C n / ESC C 0 n
    return "a malformed page-length command" + seq;
  const std::size_t at = 17 + page;
  if (!is(at, {0x1B, 0x6C}) || !is(at + 3, {0x1B, 0x51}))  // ESC l n, ESC Q n  margins
    return "no margin commands" + seq;
  if (p[at + 5] == 0 || p[at + 5] < p[at + 2])
    return "a right margin left of column 1 or of the left margin" + seq;
  if (!std::equal(kTabStopBytes.begin(), kTabStopBytes.end(),
                  p.begin() + static_cast<std::ptrdiff_t>(at + 6)))
    return "the tab stops are not the fixed ones" + seq;
  return {};
}

// Every word that would make the job open a file is left out: a fuzzed
// path could name anything on the machine.
std::vector<std::string> without_paths(std::vector<std::string> words) {
  constexpr std::string_view kPathOptions[] = {"-in", "-input", "-out", "-output"};
  const auto opens = [&](const std::string& w) {
    return std::find(std::begin(kPathOptions), std::end(kPathOptions), w) != std::end(kPathOptions);
  };
  if (words.size() > 1) words.erase(std::remove_if(words.begin() + 1, words.end(), opens), words.end());
  return words;
}

struct JobRun {
  int status;
  Bytes out;
  Bytes err;
};

JobRun run_in_memory(const std::vector<std::string>& words, ByteSpan input) {
  const tests::Argv args(tests::Argv::Whole{}, words);
  MemoryIn in(input);
  MemoryOut out;
  MemoryStream err;
  JobRun r;
  r.status = run_job(args.argc(), args.argv(), {in.get(), out.out, err.get()});
  r.out = std::move(out.bytes);
  const std::string messages = err.text();
  r.err.assign(messages.begin(), messages.end());
  return r;
}

}  // namespace

namespace {

// The case a body input chooses with its first four bytes, and its text.
struct BodyInput {
  BodyCase c;
  Cutter cutter;
  ByteSpan text;
  std::string what() const {
    return "kanji code " + std::to_string(c.kanji_code) + ", filter mode " +
           std::to_string(c.filter_mode) + ": ";
  }
};

BodyInput body_input(ByteSpan data) {
  return {{kKanjiCodes[data[0] % std::size(kKanjiCodes)], data[1] % 3}, Cutter(data[2]),
          data.subspan(4)};
}

}  // namespace

std::string check_body(ByteSpan data) {
  if (data.size() < 4) return {};
  BodyInput in = body_input(data);
  std::string failure;
  const Bytes body = convert(in.c, BodyWriter::Mode::Stream, in.text, &in.cutter, failure);
  if (failure.empty()) failure = check_body_bytes(in.c, in.text, body);
  return failure.empty() ? failure : in.what() + failure;
}

std::string check_body_paths(ByteSpan data) {
  if (data.size() < 4) return {};
  BodyInput in = body_input(data);
  const ByteSpan input = in.text;
  const BodyCase& c = in.c;
  std::string failure;
  const Bytes body = convert(c, BodyWriter::Mode::Hold, input, nullptr, failure);
  const std::pair<std::string_view, Bytes> others[] = {
      {"cut into pieces", convert(c, BodyWriter::Mode::Hold, input, &in.cutter, failure)},
      {"streamed in pieces", convert(c, BodyWriter::Mode::Stream, input, &in.cutter, failure)},
      {"streamed", convert(c, BodyWriter::Mode::Stream, input, nullptr, failure)},
      {"read from a stream", convert_stream(c, input, failure)},
      {"line by line", convert_by_lines(c, input, failure)},
      {"discarded", convert(c, BodyWriter::Mode::Discard, input, &in.cutter, failure)},
  };
  if (!failure.empty()) return in.what() + failure;
  for (const auto& [how, bytes] : others) {
    const std::string diff = how == "discarded" ? compare(how, {}, bytes) : compare(how, body, bytes);
    if (!diff.empty()) return in.what() + diff;
  }
  return {};
}

std::string check_command_line(ByteSpan data) {
  const std::vector<std::string> words = split_words(data);
  const Setup first = run_setup(words);
  const Setup again = run_setup(words);
  std::string diff = compare("the same command line again", first.prologue, again.prologue);
  if (!diff.empty()) return diff;
  if (first.help) return {};
  return check_prologue(first.prologue, first.settings);
}

std::string check_job(ByteSpan data) {
  if (data.empty()) return {};
  const std::size_t length = std::min<std::size_t>(data[0], data.size() - 1);
  const std::vector<std::string> words = without_paths(split_words(data.subspan(1, length)));
  const ByteSpan input = data.subspan(1 + length);

  const Setup setup = run_setup(words);
  // Copies that write nothing cost nothing, however many there are.
  const bool copies_empty = input.empty() && setup.settings.new_page != 0;
  if (setup.opens_files || (setup.settings.copies > kMaxCopies && !copies_empty)) return {};

  const JobRun first = run_in_memory(words, input);
  const JobRun again = run_in_memory(words, input);
  for (const std::string& diff :
       {compare("the job's output run again", first.out, again.out),
        compare("the job's messages run again", first.err, again.err)})
    if (!diff.empty()) return diff;
  if (first.status != again.status)
    return "status " + std::to_string(first.status) + ", then " + std::to_string(again.status);

  if (first.status != 0)
    return "status " + std::to_string(first.status) + " with the messages " + hex(first.err);
  if (setup.help) return compare("the output of a help run", {}, first.out);
  if (!first.err.empty()) return "messages from a job that succeeded: " + hex(first.err);

  // The set-up sequence, each copy's body and form feed, and the reset.
  std::string failure;
  const BodyCase c{setup.settings.kanji_code, setup.settings.filter_mode};
  const Bytes body = convert(c, BodyWriter::Mode::Hold, input, nullptr, failure);
  if (!failure.empty()) return failure;
  Bytes want = setup.prologue;
  for (std::int32_t copy = 0; copy < setup.settings.copies && !copies_empty; ++copy) {
    want.insert(want.end(), body.begin(), body.end());
    if (setup.settings.new_page == 0) want.push_back(kFormFeedByte);
  }
  want.insert(want.end(), std::begin(kReset), std::end(kReset));
  return compare("the job's output", want, first.out);
}

}  // namespace kanaprint::fuzz
