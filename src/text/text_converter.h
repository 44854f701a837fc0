// SPDX-License-Identifier: Apache-2.0
// The text of a print job made ready for the printer as it streams: its
// bytes decoded (the encoding named, or told from the text), every
// character given what the printer prints for it, the pages followed on the
// printer's page model so that only the chosen ones go on, and the result
// written as the EUC-JP text that the filter's job prints exactly as the
// printer holds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "printer/jis0208.h"
#include "printer/page_model.h"
#include "printer/user_kanji.h"
#include "text/decoder.h"
#include "text/encoding.h"
#include "text/plain.h"
#include "text/user_kanji_slots.h"

namespace kanaprint::text {

// A range of pages to print, from 1, both ends included.
struct PageRange {
  std::size_t first;
  std::size_t last;
};

// What the text held that the printer could not print as it stands.
struct TextCounts {
  static constexpr std::size_t kExamples = 5;
  std::size_t downloaded = 0;   // printed as a user-defined kanji drawn for it
  std::size_t definitions = 0;  // patterns sent for them (FS 2)
  std::size_t substituted = 0;  // printed as a stand-in
  std::size_t geta = 0;         // printed as the geta mark
  std::size_t controls = 0;     // control characters left out
  // The first distinct code points of each, 0 where there are fewer.
  std::array<char32_t, kExamples> downloaded_examples{};
  std::array<char32_t, kExamples> substituted_examples{};
  std::array<char32_t, kExamples> geta_examples{};
};

// The step between a character's own code and a stand-in for it: a
// character the printer lacks may still be printed as itself, as a
// user-defined kanji whose pattern the printer is given before the line
// that prints it.
class MissingCharacters {
 public:
  virtual ~MissingCharacters() = default;
  // Whether `c` can be drawn; the same answer for `c` all through a job.
  virtual bool has(char32_t c) = 0;
  // The pattern of `c`, for which has() was true.
  virtual void draw(char32_t c, printer::UserKanjiPattern& pattern) = 0;
};

// Copies `n` bytes to where another thread last read, for that thread or
// another to read next. The stores are ordered before what follows them
// only by an sfence (_mm_sfence), which the caller gives before it hands
// the bytes on.
void copy_streaming(std::uint8_t* to, const std::uint8_t* from, std::size_t n);

class TextConverter {
 public:
  // Where the printer-ready text goes.
  class Output {
   public:
    virtual ~Output() = default;
    // The first thing to print is coming: nothing comes before this, and
    // for an empty document this never comes.
    virtual void begin() = 0;
    // EUC-JP text for the job; false when the job takes no more.
    virtual bool text(std::span<const std::uint8_t> euc) = 0;
    // Page `number` (from 1, in the order printed) has all its text.
    virtual void page_done(std::size_t number) = 0;
    // Printer commands that go as they are after the text handed on so
    // far; false when the job takes no more.
    virtual bool commands(std::span<const std::uint8_t> bytes) = 0;
    // EUC-JP text as text(), which lies unchanged where it is until
    // released(hold): the output may refer to it there rather than copy
    // it. `hold` is never less than the last call's. finish() waits until
    // all of it is released; a converter that goes without finish() must
    // go after the output stopped reading it. By default it is copied at
    // once.
    virtual bool text_held(std::span<const std::uint8_t> euc, std::size_t hold) {
      static_cast<void>(hold);
      return text(euc);
    }
    // The output refers to no text held up to `hold` any more.
    virtual bool released(std::size_t hold) {
      static_cast<void>(hold);
      return true;
    }
    // Waits until released(hold).
    virtual void wait_released(std::size_t hold) { static_cast<void>(hold); }
  };

  struct Settings {
    std::optional<Encoding> encoding;  // none: told from the text
    std::vector<PageRange> pages;      // none: every page
    printer::Paper paper{};
    // The set-up sequence the printer receives before the text: the page
    // model starts from what it sets.
    std::span<const std::uint8_t> prologue;
    MissingCharacters* missing = nullptr;
    // Plain text (text/plain.h) placed a run at a time; off, a character
    // at a time. Both give the same bytes and pages.
    bool whole_runs = true;
    // Threads that take UTF-8 and EUC-JP text ahead of the converter, a
    // chunk of about `chunk` bytes (cut after a line feed) each, which
    // they convert alone or find the plain runs of; 0: none. The bytes,
    // pages and counts are the same either way, and each page is told
    // done once its text was handed on, before the text of the next.
    std::size_t workers = 0;
    std::size_t chunk = 64 * 1024;
    // With read_chunks(), the room before each chunk for the end of the
    // line that the chunk before ends in: a longer end stays in that
    // chunk, which then ends mid-line.
    std::size_t carry = 4 * 1024;
    // Chunks that the workers converted whose text the output may still
    // refer to after the converter took them (Output::text_held()): a
    // chunk's room more for each, so that the workers go on meanwhile.
    std::size_t held = 0;
  };

  TextConverter(const Settings& settings, Output& output);
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  // The next bytes of the text. False once nothing more is taken: the text
  // was refused, or the output takes no more.
  bool feed(std::span<const std::uint8_t> bytes);
  // The rest of `in`, from where it stands, read on a thread of its own
  // straight into the chunks that the workers take, to its end, a failed
  // read, or a converter that takes no more (the output failed, or the
  // text is past the last page chosen); the thread is joined before this
  // returns. A stream that is not a regular file (a pipe) is read through
  // its descriptor, each chunk filled by as many reads as it takes, which
  // the converter can wake from when it stops: the stream must hold none
  // of its bytes in its buffer. Returns the error number of a read that
  // failed (the bytes before it taken), or 0; none when the converter
  // takes no chunks (no workers, the encoding not told yet) or no thread
  // can be had (or no descriptor to wake its reads from), and then
  // nothing was read.
  std::optional<int> read_chunks(std::FILE* in);
  // The end of the text: the last page is done.
  void finish();

  // The text is not text (no reading fits it), and nothing was printed.
  bool refused() const { return refused_; }
  // The encoding the text is read in; none before it was told.
  std::optional<Encoding> encoding() const;
  const TextCounts& counts() const { return counts_; }
  // Pages done so far.
  std::size_t pages() const { return printed_pages_; }
  // The text goes on in chunks that workers take: read_chunks() reads it.
  bool takes_chunks() const { return chunks_ != nullptr; }
  // The text is past the last page chosen: the rest is taken for nothing,
  // and read_chunks() reads no more of it.
  bool past_last_page() const { return past_last_; }

 private:
  static constexpr std::size_t kBlock = 16 * 1024;       // characters decoded at a time
  static constexpr std::size_t kOutBlock = 64 * 1024;    // text handed on at a time
  static constexpr std::size_t kMaxPending = 64 * 1024;  // white space held after the last character
  static constexpr std::size_t kMaxLineHeld = 16 * 1024;  // a line held for definitions to go before it
  static constexpr std::size_t kDirect = 16 * 1024;       // text handed on where it lies, not copied

  // The printed lines of the plain text not yet settled, for user-defined
  // kanji: the last line end, and the line begun after it.
  struct SpanLines {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t end = kNone;    // just after the last line end (LF, CR or a wrap)
    bool end_wrapped = false;   // that line end is a wrap
    std::size_t open = kNone;   // the first character after it, where the last line begun begins
    bool open_wrapped = false;  // the line end before that line is a wrap
    int opens = 0;              // lines begun after line ends, counted up to 2
    void end_line(std::size_t at, bool wrap) {
      end = at;
      end_wrapped = wrap;
      open = kNone;
    }
    void print(std::size_t at) {
      if (end == kNone || open != kNone) return;
      open = at;
      open_wrapped = end_wrapped;
      opens = opens < 2 ? opens + 1 : 2;
    }
  };

  class Chunks;
  struct Run;
  struct Stored;
  struct Trace;
  class Recorder;

  bool decide();
  bool decode(std::span<const std::uint8_t> bytes);
  void decode_bytes(std::span<const std::uint8_t> bytes, Stored* stored);
  void take_chunks(std::span<const std::uint8_t> bytes);
  void take_chunk();
  void cut_read_chunk();
  void drain_chunks();
  bool convert_chunk(std::span<const std::uint8_t> bytes, Trace& trace);
  void restart();
  bool adopt(const Trace& trace, std::size_t hold);
  void line_event(std::size_t at, std::uint32_t kind);
  std::size_t stream() const { return streamed_ + pending_.size(); }
  void give_up();
  void begin_slot_line(bool wrapped);
  std::size_t take_plain(std::span<const std::uint8_t> bytes, Stored* stored);
  void take_seven_bit(std::span<const std::uint8_t> bytes);
  void place_plain(std::span<const std::uint8_t> euc, std::span<const PlainBlock> blocks);
  void follow_block(std::size_t at, const PlainBlock& b);
  void follow_lines(std::size_t at, const PlainBlock& b, std::size_t from, std::size_t to);
  void settle(const std::uint8_t* text, std::size_t settled, std::size_t printed, std::size_t to);
  bool wrap(std::size_t from, std::size_t to, std::size_t block, const PlainBlock& b, std::int64_t& feeds,
            std::size_t& printed);
  void place_cut(const std::uint8_t* text, std::size_t from, std::size_t to, std::size_t block,
                 std::uint64_t trails);
  void emit(const std::uint8_t* bytes, std::size_t n);
  void convert(std::span<const char32_t> chars);
  void put(char32_t c);
  void put_missing(char32_t c);
  void single(std::uint8_t b);
  void kanji(printer::JisCode code);
  void user_kanji(char32_t c);
  void define_before_line(printer::JisCode code, char32_t c);
  void move(std::int64_t width);
  void place(std::int64_t width, const std::uint8_t* bytes, std::size_t n, bool visible);
  void control(char32_t c);
  void page_ended(std::optional<std::uint8_t> break_byte);
  void open_content();
  void content(const std::uint8_t* bytes, std::size_t n);
  void content_run(const std::uint8_t* bytes, std::size_t n, bool direct);
  void white(const std::uint8_t* bytes, std::size_t n);
  void flush_pending();
  void append(const std::uint8_t* bytes, std::size_t n);
  void hand_on();
  bool selected(std::size_t page) const;
  static void note(std::array<char32_t, TextCounts::kExamples>& examples, char32_t c);

  Settings settings_;
  Output& output_;
  printer::PageModel model_;

  // Deciding the encoding: the first bytes are held until it is told.
  std::vector<std::uint8_t> window_;
  std::optional<Decoder> decoder_;
  bool first_window_ = true;  // the first bytes are not decided yet; after them, seven-bit text so far
  bool refused_ = false;
  bool stopped_ = false;

  // Pages: the page of the text being read, and whether it is printed.
  std::size_t page_ = 1;
  bool selected_ = true;
  std::size_t last_selected_ = 0;  // the last page a range chooses; 0: no limit
  bool past_last_ = false;

  // White space since the last character that prints, and the page ends
  // among it (offsets into pending_), held so that the text never ends
  // with a blank page and an empty document prints nothing.
  bool started_ = false;
  std::vector<std::uint8_t> pending_;
  std::vector<std::size_t> pending_breaks_;
  std::size_t printed_pages_ = 0;

  // The character before, and whether it is the kana at the end of the
  // text handed on, which a combining voiced mark after it may change.
  char32_t previous_ = 0;
  bool kana_at_end_ = false;

  // User-defined kanji: the printed line and where its definitions go.
  // The text of the line is held in out_ from line_start_ on, as long as
  // it is short enough; a wrapped line begins where the line before it
  // ran into the margin, in kanji mode when that line ended in a kanji.
  UserKanjiSlots slots_;
  bool line_open_ = false;        // the printed line has begun
  bool wrapped_ = false;          // the line ended last ran into the margin
  bool line_held_ = false;        // out_ holds the line from line_start_ on
  std::size_t line_start_ = 0;
  bool kanji_before_line_ = false;
  bool kanji_at_end_ = false;     // the last character handed on or held is a kanji
  SpanLines span_;

  TextCounts counts_;
  std::vector<char32_t> chars_;
  std::vector<std::uint8_t> plain_;  // UTF-8 plain text as EUC-JP
  std::vector<PlainBlock> blocks_;   // what the plain text holds
  std::vector<std::uint8_t> out_;
  std::size_t out_used_ = 0;

  // The chunks of the text and the threads that scan them ahead; none
  // before the encoding is told, or without workers.
  std::unique_ptr<Chunks> chunks_;
  bool chunks_tried_ = false;

  // A worker's converter, which converts a chunk alone: what the job's
  // converter needs to adopt the chunk, with the offsets of the stream of
  // text (streamed_, the bytes appended so far, and the white space held)
  // that it refers to. Null in the job's converter.
  Trace* trace_ = nullptr;
  std::size_t streamed_ = 0;
  std::size_t plain_base_ = 0;  // where the plain text being placed begins in the stream
};

}  // namespace kanaprint::text
