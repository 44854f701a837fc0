// SPDX-License-Identifier: Apache-2.0
// The text path from bytes to printer-ready text. Each character meets the
// printer's repertoire (ASCII, the yen sign, half-width katakana, JIS X
// 0208); a character outside it is decided in one place: the same
// character under another code, then a user-defined kanji when the job has
// them, then a stand-in, and only then the geta mark. Control characters
// other than HT, LF, FF and CR are left out.
//
// Every character also moves the page model, for the whole text; a
// character reaches the output only when its page is chosen. A page ends
// with the byte that ended it (LF past the page length, FF) or, when a
// character wrapped onto the next page, with nothing; a form feed stands in
// when the page after a wrap is left out, so that every chosen page starts
// at the top of form. White space and page ends after the last character
// that prints are held: when the text ends, they go from the first page end
// on, so the job's own form feed ends the last page and no blank page
// follows, and a document with nothing to print prints nothing.
#include "text/text_converter.h"

#include <emmintrin.h>  // SSE2, part of every x86-64 processor
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "base/bytes.h"
#include "base/ring_reader.h"
#include "base/watch.h"
#include "printer/page_layout.h"
#include "text/detect.h"
#include "text/plain.h"
#include "text/substitution.h"

namespace kanaprint::text {
namespace {

constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kSs2 = 0x8E;  // EUC-JP single shift 2: half-width katakana
constexpr char32_t kHalfWidthFirst = 0xFF61;
constexpr char32_t kHalfWidthLast = 0xFF9F;
constexpr char32_t kYenSign = 0xA5;  // 5C under the printer's Japan set
constexpr char32_t kVoicedMark = 0x3099;
constexpr char32_t kSemiVoicedMark = 0x309A;

// The first byte from `from` on that is no space, HT, LF or CR, before `to`.
std::size_t first_printing(const std::uint8_t* text, std::size_t from, std::size_t to) {
  while (from < to && (text[from] == ' ' || text[from] < 0x20)) ++from;
  return from;
}

// The bits below bit n.
constexpr std::uint64_t below(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

printer::Action action_of(char32_t c) {
  switch (c) {
    case kTab: return printer::Action::kTab;
    case kLineFeed: return printer::Action::kLineFeed;
    case kFormFeedByte: return printer::Action::kFormFeed;
    default: return printer::Action::kCarriageReturn;
  }
}

bool is_unicode_encoding(Encoding e) {
  return e == Encoding::kUtf16Be || e == Encoding::kUtf16Le || e == Encoding::kUtf32Be || e == Encoding::kUtf32Le;
}

// A named UTF-16 or UTF-32 takes its byte order from a byte-order mark.
Encoding by_byte_order_mark(Encoding named, std::span<const std::uint8_t> start) {
  const bool sixteen = named == Encoding::kUtf16Be || named == Encoding::kUtf16Le;
  if (start.size() < 2) return named;
  if (start[0] == 0xFF && start[1] == 0xFE) return sixteen ? Encoding::kUtf16Le : Encoding::kUtf32Le;
  if (sixteen && start[0] == 0xFE && start[1] == 0xFF) return Encoding::kUtf16Be;
  if (!sixteen && start.size() >= 4 && start[2] == 0xFE && start[3] == 0xFF) return Encoding::kUtf32Be;
  return named;
}

// The bytes of the character that `bytes` begins with, as far as they go
// (at most `most`): a lead byte and its continuation bytes in UTF-8, a pair
// or an SS3 triple in EUC-JP; one byte to complete a character cut off
// before.
std::size_t character_bytes(const Decoder& decoder, std::span<const std::uint8_t> bytes, std::size_t most) {
  if (!decoder.between_characters()) return 1;
  std::size_t n = 1;
  if (decoder.encoding() == Encoding::kUtf8) {
    while (n < bytes.size() && n < most && (bytes[n] & 0xC0) == 0x80) ++n;
    return n;
  }
  const std::uint8_t b = bytes[0];
  n = b == 0x8F ? 3 : b >= 0x8E ? 2 : 1;
  return std::min(n, bytes.size());
}

}  // namespace

// Ordinary stores would first fetch each line from the other thread's
// cache, streaming stores write it whole without.
void copy_streaming(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  if (n < 256) {
    if (n != 0) std::memcpy(to, from, n);
    return;
  }
  const std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16;
  std::memcpy(to, from, head);
  to += head;
  from += head;
  n -= head;
  for (; n >= 64; n -= 64, to += 64, from += 64) {
    for (std::size_t i = 0; i < 64; i += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
  }
  if (n != 0) std::memcpy(to, from, n);
}

TextConverter::TextConverter(const Settings& settings, Output& output)
    : settings_(settings), output_(output), model_(settings.paper) {
  printer::follow_stream(settings_.prologue, model_);
  for (const PageRange& r : settings_.pages) last_selected_ = std::max(last_selected_, r.last);
  selected_ = selected(1);
  chars_.resize(Decoder::bound(kBlock));
  plain_.resize(kBlock);
  blocks_.resize(std::max(plain_blocks_bound(kBlock), plain_utf8_blocks_bound(kBlock)));
  out_.resize(kOutBlock);
  if (settings_.encoding && !is_unicode_encoding(*settings_.encoding)) decoder_.emplace(*settings_.encoding);
}

// What a worker found in a chunk: the plain run that take_plain() finds
// where it scans `part` bytes from `begin` on.
struct TextConverter::Run {
  std::size_t begin;    // in the chunk
  std::size_t part;
  std::size_t read;     // bytes of plain text
  std::size_t euc;      // where its EUC-JP lies: in the chunk for EUC-JP, in the slot's for UTF-8
  std::size_t written;  // bytes of EUC-JP
  std::size_t block;    // its first block
  std::size_t blocks;
};

// The runs of a chunk as the converter meets them, in order.
struct TextConverter::Stored {
  const std::uint8_t* chunk;
  const std::uint8_t* euc_text;
  const PlainBlock* block_list;
  const Run* runs;
  std::size_t count;
  std::size_t next = 0;

  // The run found for `part` of the chunk, or null.
  const Run* find(std::span<const std::uint8_t> part) {
    const auto at = static_cast<std::size_t>(part.data() - chunk);
    while (next < count && runs[next].begin < at) ++next;
    if (next == count || runs[next].begin != at || runs[next].part != part.size()) return nullptr;
    return &runs[next++];
  }
  std::span<const std::uint8_t> euc(const Run& r) const { return {euc_text + r.euc, r.written}; }
  std::span<const PlainBlock> blocks(const Run& r) const { return {block_list + r.block, r.blocks}; }
};

// What a worker's converter finds of a chunk that it converts alone, from
// the state the job is in after a line feed. Offsets are of the chunk's
// stream of text: `text`, the bytes appended (the white space before its
// first character that prints among them), then `trailing`, the white
// space held after its last one.
struct TextConverter::Trace {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // An event: where in the stream a line advanced (a line feed or a wrap)
  // or a form feed came; a line feed's or a form feed's offset is that of
  // its byte.
  static constexpr std::uint32_t kWrap = 0;
  static constexpr std::uint32_t kLine = 1u << 30;
  static constexpr std::uint32_t kForm = 2u << 30;
  static constexpr std::uint32_t kAt = kLine - 1;
  std::vector<std::uint32_t> events;      // no more than events_most
  std::vector<std::uint32_t> form_feeds;  // indices into events
  std::size_t events_most = 0;
  std::vector<std::uint8_t> text;       // its capacity is all it may take
  std::vector<std::uint8_t> trailing;
  std::size_t lead = kNone;     // where the first character that prints begins
  std::size_t lines_begun = 0;  // printed lines begun (UserKanjiSlots::begin_line())
  bool first_wrapped = false;   // the first of them begun after a wrap
  bool kanji_at_end = false;
  TextCounts counts;
  bool failed = false;  // something only the job's converter can decide

  void clear() {
    events.clear();
    form_feeds.clear();
    text.clear();
    trailing.clear();
    lead = kNone;
    lines_begun = 0;
    first_wrapped = false;
    kanji_at_end = false;
    counts = TextCounts{};
    failed = false;
  }
};

// The output of a worker's converter: the text into the trace of the chunk
// it converts, as far as there is room; printer commands only the job's
// converter sends.
class TextConverter::Recorder final : public Output {
 public:
  Trace* trace = nullptr;
  void begin() override {}
  bool text(std::span<const std::uint8_t> euc) override {
    std::vector<std::uint8_t>& to = trace->text;
    if (euc.size() > to.capacity() - to.size()) {
      trace->failed = true;
      return false;
    }
    to.insert(to.end(), euc.begin(), euc.end());
    return true;
  }
  void page_done(std::size_t) override {}
  bool commands(std::span<const std::uint8_t>) override {
    trace->failed = true;
    return false;
  }
};

// The text in chunks, in a ring of slots allocated once, and the workers
// that take them ahead of the converter. A worker converts its chunk alone
// where the job has no page ranges (convert_chunk(), adopt()); where it
// cannot, it runs over the chunk what decode_bytes() runs over it from a
// decoder between characters, and keeps the plain runs it finds, which the
// converter, meeting the chunk in that state, places instead of finding
// them again, decoding the rest itself.
// The converter fills one slot, hands it on, and takes the oldest back once
// no slot is free; a chunk that no worker took yet it takes back unscanned.
// Or a reader fills the slots from a file, straight after a room for the
// end of the line that the chunk before is cut from (read_chunks()), and
// the converter only cuts each chunk and hands it on. The slots: one for
// each worker's chunk, three for the converter's (the one filled among
// them), two for the reader to read ahead into, and one for each chunk
// whose text the output may still refer to after the converter gave it
// back (Settings::held).
class TextConverter::Chunks {
 public:
  struct Slot {
    // The room for the end of the line before, then the text read.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer{nullptr, &std::free};
    std::size_t at = 0;  // where the chunk begins in `buffer`
    std::size_t size = 0;
    std::size_t got = 0;  // bytes read into it after the room; under the lock
    std::unique_ptr<std::uint8_t[]> euc;  // UTF-8: its runs as EUC-JP
    std::unique_ptr<PlainBlock[]> blocks;
    std::unique_ptr<Run[]> runs;
    std::size_t count = 0;  // runs found
    Trace trace;
    bool converted = false;  // by a worker alone, into `trace`
    std::atomic<bool> scanned{false};  // by a worker; written under the lock
    bool held = false;       // the output may refer to the text of `trace`
    std::uint8_t* text() const { return buffer.get() + at; }
  };

  // Null when the memory or no thread can be had: the converter then goes
  // on alone.
  // With `convert`, the settings of the job's converter, the workers
  // convert the chunks alone.
  static std::unique_ptr<Chunks> start(Encoding encoding, std::size_t workers, std::size_t chunk, std::size_t room,
                                       const Settings* convert) {
    try {
      auto chunks = std::make_unique<Chunks>(encoding, workers, std::max<std::size_t>(chunk, 1), room, convert);
      if (chunks->start_workers()) return chunks;
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
  }

  Chunks(Encoding encoding, std::size_t workers, std::size_t chunk, std::size_t room, const Settings* convert)
      : encoding_(encoding),
        chunk_(chunk),
        room_(room),
        carry_(std::make_unique_for_overwrite<std::uint8_t[]>(room)),
        runs_most_(chunk / 512 + 64),
        blocks_most_(encoding == Encoding::kUtf8
                         ? plain_utf8_blocks_bound(chunk) + plain_utf8_blocks_bound(kBlock)
                         : plain_blocks_bound(chunk) + plain_blocks_bound(kBlock)),
        slots_(workers + 5 + (convert != nullptr ? convert->held : 0)),
        workers_(workers) {
    for (Slot& s : slots_) {
      // The text read begins on a page where the room is whole pages: on
      // some processors the kernel copies several times slower into a
      // buffer that begins a few bytes past one.
      s.buffer.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kPage, (room_ + chunk_ + kPage - 1) / kPage * kPage)));
      if (!s.buffer) throw std::bad_alloc();
      if (encoding_ == Encoding::kUtf8) s.euc = std::make_unique_for_overwrite<std::uint8_t[]>(room_ + chunk_);
      s.blocks = std::make_unique_for_overwrite<PlainBlock[]>(blocks_most_);
      s.runs = std::make_unique_for_overwrite<Run[]>(runs_most_);
      if (convert == nullptr) continue;
      s.trace.text.reserve(2 * chunk_);
      // A line advance every 8 bytes or more: text whose lines are
      // shorter on the whole is converted by the job's converter.
      s.trace.events_most = chunk_ / 8 + 64;
      s.trace.events.reserve(s.trace.events_most);
      s.trace.form_feeds.reserve(s.trace.events_most);
      s.trace.trailing.reserve(kMaxPending);
    }
    for (Worker& w : workers_) {
      w.chars.resize(Decoder::bound(kBlock));
      w.euc.resize(kBlock);
      w.blocks.resize(std::max(plain_blocks_bound(kBlock), plain_utf8_blocks_bound(kBlock)));
      if (convert == nullptr) continue;
      Settings settings = *convert;
      settings.encoding = encoding;
      settings.pages.clear();
      settings.workers = 0;
      w.converter = std::make_unique<TextConverter>(settings, w.recorder);
    }
  }
  Chunks(const Chunks&) = delete;
  Chunks& operator=(const Chunks&) = delete;
  // The reader stops; the workers finish the chunk they scan; both are
  // joined.
  ~Chunks() {
    stop_reading();
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  std::size_t chunk() const { return chunk_; }
  std::size_t room() const { return room_; }
  // The end of the line that the last chunk cut ends in, `carried` bytes,
  // which the next chunk read begins with.
  std::uint8_t* carry() const { return carry_.get(); }
  std::size_t carried = 0;
  Slot& filling() { return slot(filled_); }
  Slot& next() { return slot(filled_ + 1); }
  // The slot after the one being filled holds a chunk not yet freed.
  bool full() const { return filled_ + 1 - freed_ >= slots_.size(); }
  bool any() const { return taken_ != filled_; }
  // The hold under which the output is given the text of the chunk taken
  // back (Output::text_held()), until release().
  std::size_t hold() const { return taken_ + 1; }
  // The holds of every chunk given back.
  std::size_t holds() const { return taken_; }
  // A chunk given back whose slot the output may still refer to.
  bool held() const { return freed_ != taken_; }

  // The chunk filled goes to the workers; the next slot, free, is filled.
  void hand_on() {
    {
      const std::lock_guard lock(mutex_);
      ++filled_;
    }
    queued_.notify_one();
  }

  // The oldest chunk handed on, once scanned, or at once when no worker
  // took it yet; release() gives it back.
  Slot& take_back() {
    Slot& s = slot(taken_);
    // A chunk a worker is at is watched for awhile before the converter
    // sleeps for it: the sleep and the wake would cost each of them a
    // system call, and the converter's thread a wake later than the chunk.
    const auto scanned = [&s] { return s.scanned.load(std::memory_order_acquire); };
    if (scanned()) return s;
    std::unique_lock lock(mutex_);
    if (next_scan_ == taken_) {
      ++next_scan_;
      return s;
    }
    lock.unlock();
    if (watch_awhile(scanned)) return s;
    lock.lock();
    scanned_.wait(lock, scanned);
    return s;
  }
  // The chunk taken back is done with; `held`: the output may still refer
  // to the text of its trace, and the slot is free only once it does not.
  void release(bool held) {
    Slot& s = slot(taken_);
    s.at = 0;
    s.size = 0;
    s.count = 0;
    s.held = held;
    ++taken_;
    free_unheld();
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      s.scanned.store(false, std::memory_order_relaxed);
      released_ = freed_;
      wake = reader_waits_;
    }
    if (wake) read_changed_.notify_all();
  }

  // Frees the slots given back that the output refers to no more, in
  // order, waiting for the oldest with `wait`; true when one was freed.
  bool free(Output& output, bool wait) {
    const std::size_t before = freed_;
    while (freed_ != taken_) {
      if (wait && freed_ == before) {
        output.wait_released(freed_ + 1);
      } else if (!output.released(freed_ + 1)) {
        break;
      }
      slot(freed_).held = false;
      free_unheld();
    }
    if (freed_ == before) return false;
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      released_ = freed_;
      wake = reader_waits_;
    }
    if (wake) read_changed_.notify_all();
    return true;
  }

  // A thread that reads `in` from where it stands straight into the
  // slots from the one being filled on, a chunk's size into each after
  // its room, each slot once it is free. A stream that is not a regular
  // file is read through its descriptor (read_descriptor()), whose reads
  // stop_reading() can wake from. False when it cannot be started.
  bool start_reading(std::FILE* in) {
    read_ = filled_;
    read_end_ = false;
    read_stop_ = false;
    read_error_ = 0;
    int fd = -1;
    if (!is_regular_file(in)) {
      fd = fileno(in);
      if (fd < 0) return false;
      wake_ = eventfd(0, EFD_CLOEXEC);
      if (wake_ < 0) return false;
    }
    try {
      reader_ = std::thread([this, in, fd] { fd < 0 ? read(in) : read(fd); });
    } catch (const std::system_error&) {
      close_wake();
      return false;
    }
    return true;
  }

  // The reader stopped and joined; the error number of the read that
  // ended the text early, or 0.
  int stop_reading() {
    if (!reader_.joinable()) return 0;
    {
      const std::lock_guard lock(mutex_);
      read_stop_ = true;
    }
    read_changed_.notify_all();
    if (wake_ >= 0) {
      // An eventfd's counter takes it at once; a signal is the one thing
      // that could interrupt it.
      const std::uint64_t one = 1;
      while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
      }
    }
    reader_.join();
    close_wake();
    return read_error_;
  }

  // The slot being filled once the reader has read it: the bytes read into
  // it, and whether they are the last; waits for them only with `wait`.
  struct Read {
    bool ready = false;
    std::size_t got = 0;
    bool last = false;
  };
  Read read_into_filling(bool wait) {
    std::unique_lock lock(mutex_);
    if (read_ == filled_ && wait) {
      taker_waits_ = true;
      read_changed_.wait(lock, [this] { return read_ != filled_; });
      taker_waits_ = false;
    }
    if (read_ == filled_) return {};
    return {true, slot(filled_).got, read_end_ && read_ == filled_ + 1};
  }

  Stored stored(const Slot& s) const {
    return {s.text(), encoding_ == Encoding::kUtf8 ? s.euc.get() : s.text(), s.blocks.get(), s.runs.get(),
            s.count};
  }

 private:
  Slot& slot(std::size_t seq) { return slots_[seq % slots_.size()]; }

  // The slots given back that the output does not refer to are free, up
  // to the first that it may.
  void free_unheld() {
    while (freed_ != taken_ && !slot(freed_).held) ++freed_;
  }

  // The reader's thread: the next slot waits until the converter released
  // what it held; a read that comes short is the last.
  void read(std::FILE* in) {
    read_slots([this, in](Slot& s) {
      const std::size_t got = std::fread(s.buffer.get() + room_, 1, chunk_, in);
      const bool last = got != chunk_;
      return DescriptorRead{got, last && std::ferror(in) ? (errno != 0 ? errno : EIO) : 0, last, false};
    });
  }
  // The same from a descriptor, each slot filled by as many reads as it
  // takes, until the input ends or stop_reading() wakes it.
  void read(int fd) {
    read_slots([this, fd](Slot& s) { return read_descriptor(fd, {s.buffer.get() + room_, chunk_}, wake_); });
  }
  template <class Fill>
  void read_slots(Fill fill) {
    for (std::size_t n = read_;; ++n) {
      {
        std::unique_lock lock(mutex_);
        if (n - released_ >= slots_.size()) {
          reader_waits_ = true;
          read_changed_.wait(lock, [&] { return read_stop_ || n - released_ < slots_.size(); });
          reader_waits_ = false;
        }
        if (read_stop_) return;
      }
      Slot& s = slot(n);
      const DescriptorRead r = fill(s);
      if (r.woken) return;
      bool wake = false;
      {
        const std::lock_guard lock(mutex_);
        s.got = r.got;
        read_ = n + 1;
        read_end_ = r.end;
        read_error_ = r.error;
        wake = taker_waits_;
      }
      if (wake) read_changed_.notify_all();
      if (r.end) return;
    }
  }

  void close_wake() {
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
  }

  // A worker's own memory, which its scans write and the slot takes a
  // copy of: the scans' stores stay in its cache, where those to a slot
  // that the converter read last would each wait for that line. And its
  // converter, when it converts the chunks alone.
  struct Worker {
    std::vector<char32_t> chars;
    std::vector<std::uint8_t> euc;
    std::vector<PlainBlock> blocks;
    Recorder recorder;
    std::unique_ptr<TextConverter> converter;
  };

  bool start_workers() {
    for (Worker& worker : workers_) {
      try {
        threads_.emplace_back([this, &worker] { work(worker); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return !threads_.empty();
  }

  // A chunk converted alone where the worker can, else scanned.
  void work(Worker& worker) {
    for (;;) {
      Slot* s = nullptr;
      {
        std::unique_lock lock(mutex_);
        queued_.wait(lock, [this] { return quit_ || next_scan_ < filled_; });
        if (quit_) return;
        s = &slot(next_scan_++);
      }
      s->converted = false;
      if (worker.converter) {
        worker.recorder.trace = &s->trace;
        try {
          s->converted = worker.converter->convert_chunk({s->text(), s->size}, s->trace);
        } catch (...) {  // out of memory for its events: the chunk is only scanned
          s->converted = false;
        }
      }
      if (!s->converted) scan(*s, worker);
      _mm_sfence();
      {
        const std::lock_guard lock(mutex_);
        s->scanned.store(true, std::memory_order_release);
      }
      scanned_.notify_one();
    }
  }

  // What decode_bytes() finds over the chunk; the runs are kept while
  // there is room for them.
  void scan(Slot& s, Worker& scratch) const {
    s.count = 0;
    Decoder decoder(encoding_);
    const std::span<const std::uint8_t> text{s.text(), s.size};
    const bool euc = encoding_ == Encoding::kEucJp;
    std::size_t at = 0;
    std::size_t written = 0;
    std::size_t blocks = 0;
    while (at < text.size()) {
      if (decoder.between_characters()) {
        while (at < text.size()) {
          const auto part = text.subspan(at, std::min(kBlock, text.size() - at));
          const std::size_t bound = euc ? plain_blocks_bound(part.size()) : plain_utf8_blocks_bound(part.size());
          if (s.count == runs_most_ || blocks + bound > blocks_most_) return;
          Run& r = s.runs[s.count];
          if (euc) {
            const PlainScan scan = scan_plain_euc(part, scratch.blocks.data());
            r = {at, part.size(), scan.bytes, at, scan.bytes, blocks, scan.blocks};
          } else {
            const PlainRun run = plain_utf8_to_euc(part, scratch.euc.data(), scratch.blocks.data());
            r = {at, part.size(), run.read, written, run.written, blocks, run.blocks};
          }
          if (r.read != 0) {
            ++s.count;
            if (!euc) {
              copy_streaming(s.euc.get() + written, scratch.euc.data(), r.written);
              written += r.written;
            }
            copy_streaming(reinterpret_cast<std::uint8_t*>(s.blocks.get() + blocks),
                           reinterpret_cast<const std::uint8_t*>(scratch.blocks.data()), r.blocks * sizeof(PlainBlock));
            blocks += r.blocks;
          }
          at += r.read;
          if (r.read < part.size()) break;
        }
        if (at == text.size()) break;
      }
      const std::size_t n = character_bytes(decoder, text.subspan(at), kBlock);
      decoder.decode(text.subspan(at, n), scratch.chars.data());
      at += n;
    }
  }

  const Encoding encoding_;
  static constexpr std::size_t kPage = 4096;
  const std::size_t chunk_;
  const std::size_t room_;
  const std::unique_ptr<std::uint8_t[]> carry_;
  const std::size_t runs_most_;
  const std::size_t blocks_most_;
  std::vector<Slot> slots_;
  std::vector<Worker> workers_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable queued_;   // a chunk handed on, or the end
  std::condition_variable scanned_;  // a chunk scanned
  std::size_t filled_ = 0;     // chunks handed on; the next one is being filled
  std::size_t taken_ = 0;      // chunks taken back by the converter (its own)
  std::size_t freed_ = 0;      // of those, the chunks whose slots are free (its own)
  std::size_t next_scan_ = 0;  // the next chunk for a worker
  bool quit_ = false;
  // The reader, while it reads.
  std::condition_variable read_changed_;  // a slot read, released, or the reader stopped
  std::size_t read_ = 0;      // slots read
  std::size_t released_ = 0;  // slots free: freed_
  bool read_end_ = false;     // the last slot is read
  int read_error_ = 0;
  bool read_stop_ = false;
  bool reader_waits_ = false;
  bool taker_waits_ = false;
  int wake_ = -1;  // an eventfd that stop_reading() makes readable, for a reader of a descriptor
  std::thread reader_;
};

TextConverter::~TextConverter() = default;

std::optional<Encoding> TextConverter::encoding() const {
  if (decoder_) return decoder_->encoding();
  return std::nullopt;
}

bool TextConverter::selected(std::size_t page) const {
  if (settings_.pages.empty()) return true;
  return std::any_of(settings_.pages.begin(), settings_.pages.end(),
                     [page](const PageRange& r) { return page >= r.first && page <= r.last; });
}

bool TextConverter::feed(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && !stopped_ && !past_last_) {
    if (decoder_) return decode(bytes);
    if (window_.empty() && !first_window_) {
      // Seven-bit text reads the same in every encoding: it goes on, and
      // the first byte that does not is where the decision starts.
      const auto end = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b >= 0x80 || b == kEsc; });
      const auto n = static_cast<std::size_t>(end - bytes.begin());
      take_seven_bit(bytes.first(n));
      bytes = bytes.subspan(n);
      if (bytes.empty()) break;
    }
    const std::size_t limit = settings_.encoding ? 4 : kDetectionWindow;
    const std::size_t take = std::min(bytes.size(), limit - window_.size());
    window_.insert(window_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (window_.size() == limit && !decide()) return false;
  }
  return !stopped_;
}

bool TextConverter::decide() {
  std::vector<std::uint8_t> window;
  window.swap(window_);
  if (settings_.encoding) {
    decoder_.emplace(by_byte_order_mark(*settings_.encoding, window));
    return decode(window);
  }
  const Detection d = detect_encoding(window);
  // Text that is not text is refused before anything is printed; once its
  // start was printed, the best reading goes on.
  if (d.kind == Detection::kBinary && first_window_) {
    refused_ = true;
    stopped_ = true;
    return false;
  }
  first_window_ = false;
  if (d.kind == Detection::kAscii) {
    take_seven_bit(window);
    return !stopped_;
  }
  decoder_.emplace(d.encoding);
  return decode(window);
}

// Plain runs are taken whole; what is between them is decoded a character
// at a time, and a character cut by the end of `bytes` waits in the
// decoder for the next bytes. With workers, the text goes through chunks
// scanned ahead, in the same order.
bool TextConverter::decode(std::span<const std::uint8_t> bytes) {
  if (!chunks_tried_) {
    chunks_tried_ = true;
    const Encoding e = decoder_->encoding();
    if (settings_.workers > 0 && settings_.whole_runs && (e == Encoding::kUtf8 || e == Encoding::kEucJp))
      chunks_ = Chunks::start(e, settings_.workers, settings_.chunk, settings_.carry,
                              settings_.pages.empty() ? &settings_ : nullptr);
  }
  if (chunks_) {
    take_chunks(bytes);
  } else {
    decode_bytes(bytes, nullptr);
  }
  return !stopped_;
}

void TextConverter::decode_bytes(std::span<const std::uint8_t> bytes, Stored* stored) {
  const Encoding e = decoder_->encoding();
  const bool runs = settings_.whole_runs && (e == Encoding::kUtf8 || e == Encoding::kEucJp);
  while (!bytes.empty() && !stopped_ && !past_last_) {
    if (runs && decoder_->between_characters()) {
      bytes = bytes.subspan(take_plain(bytes, stored));
      if (bytes.empty()) break;
    }
    const std::size_t n = runs ? character_bytes(*decoder_, bytes, kBlock) : std::min(kBlock, bytes.size());
    convert({chars_.data(), decoder_->decode(bytes.first(n), chars_.data())});
    bytes = bytes.subspan(n);
  }
}

// The text into chunks, each cut after its last line feed (one without a
// line feed whole) and handed to the workers; the oldest is taken back
// when no slot is free for the next.
void TextConverter::take_chunks(std::span<const std::uint8_t> bytes) {
  Chunks& chunks = *chunks_;
  while (!bytes.empty() && !stopped_ && !past_last_) {
    Chunks::Slot& s = chunks.filling();
    const std::size_t n = std::min(bytes.size(), chunks.chunk() - s.size);
    copy_streaming(s.text() + s.size, bytes.data(), n);
    s.size += n;
    bytes = bytes.subspan(n);
    if (s.size < chunks.chunk()) break;
    while (chunks.full() && !stopped_ && !past_last_) take_chunk();
    if (stopped_ || past_last_) break;
    std::size_t end = s.size;
    while (end > 0 && s.text()[end - 1] != kLineFeed) --end;
    if (end > 0) {
      Chunks::Slot& next = chunks.next();
      next.size = s.size - end;
      std::memcpy(next.text(), s.text() + end, next.size);
      s.size = end;
    }
    _mm_sfence();
    chunks.hand_on();
  }
}

// The slot being filled goes to the workers cut after its last line feed,
// the bytes after it kept to go before the next chunk. The cut is looked
// for only as far as the room before a chunk reaches: a chunk with no line
// feed there goes whole.
void TextConverter::cut_read_chunk() {
  Chunks& chunks = *chunks_;
  Chunks::Slot& s = chunks.filling();
  const std::uint8_t* const text = s.text();
  const std::size_t lowest = s.size - std::min(s.size, chunks.room() + 1);
  std::size_t end = s.size;
  while (end > lowest && text[end - 1] != kLineFeed) --end;
  chunks.carried = end > lowest ? s.size - end : 0;
  if (chunks.carried != 0) std::memcpy(chunks.carry(), text + end, chunks.carried);
  s.size -= chunks.carried;
  _mm_sfence();  // the text fed copied streaming
  chunks.hand_on();
}

// The reader fills the slots; this thread cuts each chunk read and hands
// it on, and takes the oldest back while none is read. The last bytes read
// stay in the slot being filled, as at the end of the text fed.
std::optional<int> TextConverter::read_chunks(std::FILE* in) {
  if (!chunks_) return std::nullopt;
  Chunks& chunks = *chunks_;
  const bool any_fed = chunks.filling().size != 0;
  if (any_fed) {
    while (chunks.full() && !stopped_ && !past_last_) take_chunk();  // the slot after it free
  }
  if (stopped_ || past_last_) return 0;
  if (any_fed) cut_read_chunk();
  if (!chunks.start_reading(in)) {
    if (any_fed) {  // the end of the last line fed at the front of the slot, as the text fed goes on
      Chunks::Slot& next = chunks.filling();
      std::memcpy(next.text(), chunks.carry(), chunks.carried);
      next.size = chunks.carried;
    }
    return std::nullopt;
  }
  // Stops and joins the reader on every way out.
  struct Stop {
    Chunks& chunks;
    ~Stop() { chunks.stop_reading(); }
  } stop{chunks};
  while (!stopped_ && !past_last_) {
    // With nothing to take back, the reader is waited for, or, while the
    // output refers to slots given back, which the reader may be waiting
    // for, the oldest of those (take_chunk()).
    const Chunks::Read read = chunks.read_into_filling(!chunks.any() && !chunks.held());
    if (!read.ready) {
      take_chunk();
      continue;
    }
    Chunks::Slot& s = chunks.filling();
    s.at = chunks.room() - chunks.carried;
    std::memcpy(s.text(), chunks.carry(), chunks.carried);
    s.size = chunks.carried + read.got;
    if (read.last) return chunks.stop_reading();
    cut_read_chunk();
  }
  return 0;
}

// The oldest chunk converted: adopted from its worker's conversion, or
// from the runs its worker found when the decoder is between characters,
// as the worker's was, else as it stands. A slot that the output no longer
// refers to is freed instead when there is one; with no chunk to take
// back, the oldest slot the output refers to is waited for.
void TextConverter::take_chunk() {
  Chunks& chunks = *chunks_;
  if (chunks.free(output_, !chunks.any())) return;
  const Chunks::Slot& s = chunks.take_back();
  const std::span<const std::uint8_t> text{s.text(), s.size};
  bool held = false;
  const bool scanned = s.scanned.load(std::memory_order_relaxed);
  if (scanned && s.converted && adopt(s.trace, chunks.hold())) {
    held = true;
  } else if (scanned && decoder_->between_characters()) {
    Stored stored = chunks.stored(s);
    decode_bytes(text, &stored);
  } else {
    decode_bytes(text, nullptr);
  }
  chunks.release(held);
}

// A worker's conversion of a chunk, from the state after a line feed; true
// when the job's converter can adopt it: it ends after a line feed and
// holds a character that prints, and nothing in it depends on more than
// the chunk (give_up()).
bool TextConverter::convert_chunk(std::span<const std::uint8_t> bytes, Trace& trace) {
  restart();
  trace.clear();
  trace_ = &trace;
  decode_bytes(bytes, nullptr);
  trace_ = nullptr;
  // Without user-defined kanji the printed lines are not followed.
  const bool lines = settings_.missing != nullptr;
  if (stopped_ || trace.failed || trace.lead == Trace::kNone || previous_ != kLineFeed ||
      !decoder_->between_characters() || (lines && line_open_) || kana_at_end_)
    return false;
  line_held_ = false;
  hand_on();
  if (stopped_ || trace.failed || trace.text.size() != streamed_) return false;
  trace.trailing.assign(pending_.begin(), pending_.end());
  trace.kanji_at_end = kanji_at_end_;
  trace.counts = counts_;
  return true;
}

// The state of the job after a line feed, on a page of its own.
void TextConverter::restart() {
  model_ = printer::PageModel(settings_.paper);
  printer::follow_stream(settings_.prologue, model_);
  decoder_.emplace(*settings_.encoding);
  window_.clear();
  first_window_ = false;
  refused_ = false;
  stopped_ = false;
  page_ = 1;
  selected_ = true;
  past_last_ = false;
  started_ = true;
  pending_.clear();
  pending_breaks_.clear();
  printed_pages_ = 0;
  previous_ = kLineFeed;
  kana_at_end_ = false;
  slots_ = UserKanjiSlots{};
  line_open_ = false;
  wrapped_ = false;
  line_held_ = false;
  line_start_ = 0;
  kanji_before_line_ = false;
  kanji_at_end_ = false;
  span_ = SpanLines{};
  counts_ = TextCounts{};
  out_used_ = 0;
  streamed_ = 0;
  chunks_tried_ = true;
}

// Something in the chunk that a worker's converter cannot decide alone:
// the job's converter converts the chunk itself.
void TextConverter::give_up() {
  trace_->failed = true;
  stopped_ = true;
}

void TextConverter::line_event(std::size_t at, std::uint32_t kind) {
  if (at > Trace::kAt || trace_->events.size() == trace_->events_most) return give_up();
  if (kind == Trace::kForm) trace_->form_feeds.push_back(static_cast<std::uint32_t>(trace_->events.size()));
  trace_->events.push_back(static_cast<std::uint32_t>(at) | kind);
}

void TextConverter::begin_slot_line(bool wrapped) {
  slots_.begin_line(wrapped);
  if (trace_ != nullptr && trace_->lines_begun++ == 0) trace_->first_wrapped = wrapped;
}

// A chunk that a worker converted, taken as it is when the job is in the
// state the worker began from: the white space held goes on, then the
// chunk's text, each page that ends in it told where it ends (the line
// advances followed on the page model, the lines that keep to a page at
// once), and the white space after its last character that prints is
// held, with the page ends among it. The text goes on where it lies, under
// `hold` (Output::text_held()).
bool TextConverter::adopt(const Trace& trace, std::size_t hold) {
  const bool lines = settings_.missing != nullptr;
  if (stopped_ || past_last_ || !selected_ || !decoder_->between_characters() || previous_ != kLineFeed ||
      kana_at_end_ || (lines && (line_open_ || wrapped_)) || pending_.size() + trace.lead >= kMaxPending)
    return false;
  if (!started_) {
    started_ = true;
    output_.begin();
  }
  flush_pending();
  line_held_ = false;
  hand_on();
  const std::uint8_t* const text = trace.text.data();
  const std::size_t settled = trace.text.size();
  std::size_t handed = 0;
  const auto page_end = [&](std::uint32_t event) {
    const std::size_t at = event & Trace::kAt;
    ++page_;
    if (at >= settled) {
      pending_breaks_.push_back(at - settled);
      return;
    }
    const std::size_t to = (event & ~Trace::kAt) == Trace::kWrap ? at : at + 1;
    if (to > handed && !stopped_ && !output_.text_held({text + handed, to - handed}, hold)) stopped_ = true;
    handed = to;
    output_.page_done(++printed_pages_);
  };
  const std::vector<std::uint32_t>& events = trace.events;
  const std::size_t n = events.size();
  std::size_t form = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next_form = form < trace.form_feeds.size() ? trace.form_feeds[form] : n;
    const auto left = static_cast<std::size_t>(std::min<std::int64_t>(model_.lines_left(), static_cast<std::int64_t>(n)));
    if (next_form - i <= left) {
      model_.next_lines(static_cast<std::int64_t>(next_form - i));
      i = next_form;
      if (i == n) break;
      model_.control(printer::Action::kFormFeed);
      ++form;
    } else {
      model_.next_lines(static_cast<std::int64_t>(left));
      i += left;
      model_.control(printer::Action::kLineFeed);  // past the page length
    }
    page_end(events[i]);
  }
  if (settled > handed && !stopped_ && !output_.text_held({text + handed, settled - handed}, hold)) stopped_ = true;
  pending_.assign(trace.trailing.begin(), trace.trailing.end());
  kanji_at_end_ = trace.kanji_at_end;
  span_ = SpanLines{};
  if (trace.lines_begun > 0) {
    slots_.begin_line(trace.first_wrapped);
    for (std::size_t i = 1; i < trace.lines_begun; ++i) slots_.begin_line(false);
  }
  const TextCounts& c = trace.counts;
  counts_.downloaded += c.downloaded;
  counts_.definitions += c.definitions;
  counts_.substituted += c.substituted;
  counts_.geta += c.geta;
  counts_.controls += c.controls;
  for (std::size_t i = 0; i < TextCounts::kExamples; ++i) {
    if (c.downloaded_examples[i] != 0) note(counts_.downloaded_examples, c.downloaded_examples[i]);
    if (c.substituted_examples[i] != 0) note(counts_.substituted_examples, c.substituted_examples[i]);
    if (c.geta_examples[i] != 0) note(counts_.geta_examples, c.geta_examples[i]);
  }
  return true;
}

// The end of the text: every chunk converted, the workers joined.
void TextConverter::drain_chunks() {
  if (!chunks_) return;
  while (chunks_->any() && !stopped_ && !past_last_) take_chunk();
  Chunks::Slot& s = chunks_->filling();
  decode_bytes({s.text(), s.size}, nullptr);
  output_.wait_released(chunks_->holds());
  chunks_.reset();
}

// The plain text at the front of `bytes` (see plain.h), placed a block at
// a time; returns the bytes taken. EUC-JP is placed where it lies; UTF-8
// is written as EUC-JP first, with its blocks. A part that a worker
// scanned (`stored`) is placed from what it found.
std::size_t TextConverter::take_plain(std::span<const std::uint8_t> bytes, Stored* stored) {
  const bool euc = decoder_->encoding() == Encoding::kEucJp;
  std::size_t taken = 0;
  while (taken < bytes.size() && !past_last_) {
    const auto part = bytes.subspan(taken, std::min(kBlock, bytes.size() - taken));
    std::size_t read = 0;
    if (const Run* found = stored != nullptr ? stored->find(part) : nullptr) {
      place_plain(stored->euc(*found), stored->blocks(*found));
      read = found->read;
    } else if (euc) {
      const PlainScan scan = scan_plain_euc(part, blocks_.data());
      place_plain(part.first(scan.bytes), {blocks_.data(), scan.blocks});
      read = scan.bytes;
    } else {
      const PlainRun run = plain_utf8_to_euc(part, plain_.data(), blocks_.data());
      place_plain({plain_.data(), run.written}, {blocks_.data(), run.blocks});
      read = run.read;
    }
    taken += read;
    if (read < part.size()) break;
  }
  return taken;
}

// Seven-bit text while no encoding is told: its plain runs placed whole,
// the rest (controls) a character at a time.
void TextConverter::take_seven_bit(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && !past_last_) {
    const auto part = bytes.first(std::min(kBlock, bytes.size()));
    if (settings_.whole_runs) {
      const PlainScan scan = scan_plain_euc(part, blocks_.data());
      place_plain(part.first(scan.bytes), {blocks_.data(), scan.blocks});
      bytes = bytes.subspan(scan.bytes);
    }
    std::size_t n = 0;
    while (n < bytes.size() && n < kBlock && !(settings_.whole_runs && plain_seven_bit(bytes[n]))) ++n;
    std::copy_n(bytes.begin(), n, chars_.begin());
    convert({chars_.data(), n});
    bytes = bytes.subspan(n);
  }
}

// Plain text, EUC-JP, in its blocks, placed. The width of a run of
// characters is its length in bytes times the column, so a line that fits
// moves the model once, and the line feeds that keep to the page
// (lines_left()) need no check of their own. A block with line feeds only
// and lines that all fit is placed at once. On a chosen page the bytes go
// on as they stand, from the first that prints to the last, in one piece
// until a page ends or a line wraps (settle()); the white space after the
// last character that prints is held, as put() holds it.
void TextConverter::place_plain(std::span<const std::uint8_t> euc, std::span<const PlainBlock> blocks) {
  const std::uint8_t* const text = euc.data();
  const std::int64_t column = model_.column();
  // A line within a block fits a line of its own.
  const bool wide = model_.line_room() >= 64 * column;
  const bool lines = settings_.missing != nullptr;  // the printed lines are followed (span_)
  const auto last_bit = [](std::uint64_t bits) { return static_cast<std::size_t>(63 - std::countl_zero(bits)); };
  std::size_t settled = 0;
  std::size_t printed = 0;
  std::int64_t feeds = model_.lines_left();
  plain_base_ = stream();  // every byte of the text goes on in order
  // Blocks placed at once move the model together, when a block that is
  // not comes or at the end: the lines they feed, the width after the last
  // of them (or all of it, without one), whether a character marks the
  // page, and the room left on the line.
  struct Moves {
    std::int64_t lines = 0;
    std::int64_t width = 0;
    bool marked = false;
  } moves;
  std::int64_t room = model_.room();
  const auto move_model = [this, &moves] {
    if (moves.lines > 0) model_.next_lines(moves.lines);
    if (moves.marked) model_.advance(moves.width);
    moves = Moves{};
  };
  std::size_t at = 0;
  for (const PlainBlock& b : blocks) {
    if (past_last_) break;
    const std::size_t end = at + b.size;
    const auto block_lines = static_cast<std::int64_t>(b.lines);
    const std::size_t first = b.line_feeds != 0 ? at + static_cast<std::size_t>(std::countr_zero(b.line_feeds)) : end;
    const auto first_width = static_cast<std::int64_t>(first - at) * column;
    if (b.controls == b.line_feeds && block_lines <= feeds && wide && first_width <= room) {
      if (block_lines > 0) {
        if (trace_ != nullptr) {
          for (std::uint64_t f = b.line_feeds; f != 0; f &= f - 1)
            line_event(plain_base_ + at + static_cast<std::size_t>(std::countr_zero(f)), Trace::kLine);
        }
        feeds -= block_lines;
        const std::size_t last = at + last_bit(b.line_feeds) + 1;
        moves.lines += block_lines;
        moves.width = static_cast<std::int64_t>(end - last) * column;
        room = model_.line_room() - moves.width;
      } else {
        moves.width += first_width;
        room -= first_width;
      }
      // Characters between the line feeds mark the page too.
      moves.marked = moves.marked || (~b.line_feeds & below(b.size)) != 0;
      if (b.printing != 0) printed = at + last_bit(b.printing) + 1;
      if (lines) follow_block(at, b);
      at = end;
      continue;
    }
    move_model();
    // A line at a time: HT and CR, a page that ends, a line that wraps.
    std::size_t from = at;
    for (std::uint64_t controls = b.controls;; controls &= controls - 1) {
      const std::size_t c = controls != 0 ? at + static_cast<std::size_t>(std::countr_zero(controls)) : end;
      if (c > from) {
        const auto width = static_cast<std::int64_t>(c - from) * column;
        if (width <= model_.room()) {
          model_.advance(width);
          const std::uint64_t printing = b.printing & below(c - at) & ~below(from - at);
          if (printing != 0) printed = at + last_bit(printing) + 1;
          if (lines) follow_lines(at, b, from - at, c - at);
        } else if (!wrap(from, c, at, b, feeds, printed)) {
          settle(text, settled, printed, from);
          place_cut(text, from, c, at, b.trails);
          settled = printed = c;
          feeds = model_.lines_left();
        }
      }
      if (controls == 0 || past_last_) break;
      if (text[c] == kLineFeed && trace_ != nullptr) line_event(plain_base_ + c, Trace::kLine);
      if (text[c] != kLineFeed) {
        model_.control(action_of(text[c]));  // HT or CR
        if (lines && text[c] == kCarriageReturn) span_.end_line(c + 1, false);
      } else if (feeds > 0) {
        --feeds;
        model_.next_line();
        if (lines) span_.end_line(c + 1, false);
      } else {  // the line feed that ends the page
        model_.control(printer::Action::kLineFeed);
        settle(text, settled, printed, c);
        line_open_ = false;  // the printer prints its line
        wrapped_ = false;
        page_ended(kLineFeed);
        settled = printed = c + 1;
        feeds = model_.lines_left();
      }
      from = c + 1;
    }
    room = model_.room();
    at = end;
  }
  move_model();
  settle(text, settled, printed, at);
  // The character before what comes next, as put() leaves it.
  if (at == 0 || past_last_) return;
  kana_at_end_ = false;
  if (text[at - 1] < 0x80) {
    previous_ = text[at - 1];
    return;
  }
  previous_ = printer::jis0208_character(text[at - 2] & 0x7F, text[at - 1] & 0x7F);
  kana_at_end_ = selected_;
}

// The printed lines that a block of line feeds and printing characters
// ends and begins, from its masks: as follow_lines() over all of it.
void TextConverter::follow_block(std::size_t at, const PlainBlock& b) {
  if (b.line_feeds == 0) {
    if (b.printing != 0) span_.print(at + static_cast<std::size_t>(std::countr_zero(b.printing)));
    return;
  }
  const auto first = static_cast<std::size_t>(std::countr_zero(b.line_feeds));
  const std::uint64_t before = b.printing & below(first);
  if (before != 0) span_.print(at + static_cast<std::size_t>(std::countr_zero(before)));
  const auto last = static_cast<std::size_t>(63 - std::countl_zero(b.line_feeds));
  span_.end_line(at + last + 1, false);
  if (b.line_starts == 0) return;
  span_.opens = std::min(2, span_.opens + static_cast<int>(b.line_starts));
  span_.open_wrapped = false;
  const std::uint64_t after = b.starts & ~below(last + 1);
  if (after != 0) span_.open = at + static_cast<std::size_t>(std::countr_zero(after));
}

// The printed lines that the part `from`..`to` of a block (bit offsets)
// ends and begins: its line feeds end lines, and its first character after
// each begins one.
void TextConverter::follow_lines(std::size_t at, const PlainBlock& b, std::size_t from, std::size_t to) {
  const std::uint64_t part = below(to) & ~below(from);
  std::uint64_t feeds = b.line_feeds & part;
  for (std::size_t start = from;;) {
    const std::size_t next = feeds != 0 ? static_cast<std::size_t>(std::countr_zero(feeds)) : to;
    const std::uint64_t printing = b.printing & below(next) & ~below(start);
    if (printing != 0) span_.print(at + static_cast<std::size_t>(std::countr_zero(printing)));
    if (feeds == 0) return;
    span_.end_line(at + next + 1, false);
    start = next + 1;
    feeds &= feeds - 1;
  }
}

// The plain text from `settled` to `to` goes on: from `settled` to
// `printed` as it stands, the rest as held white space. With user-defined
// kanji, the printed lines it holds are those put() would have begun and
// ended, a character at a time: the last line begun in it is begun where it
// begins (its definitions go there), and the lines before it leave the
// codes as any lines of plain text leave them (UserKanjiSlots). A run that
// a line end follows goes on from where it lies.
void TextConverter::settle(const std::uint8_t* text, std::size_t settled, std::size_t printed, std::size_t to) {
  const bool lines = settings_.missing != nullptr;
  const SpanLines span = span_;
  span_ = SpanLines{};
  if (!selected_) {
    if (span.end != SpanLines::kNone) {
      line_open_ = false;
      wrapped_ = span.end_wrapped;
    }
    return;
  }
  // White space before the first character that prints is held, as
  // before any character: a line begins with what prints.
  const std::size_t first = printed > settled ? first_printing(text, settled, printed) : printed;
  if (first > settled) white(text + settled, first - settled);
  settled = first;
  if (printed > settled) {
    const bool last_line = lines && span.open != SpanLines::kNone;
    const std::size_t until = last_line ? span.open : printed;
    if (until > settled) content_run(text + settled, until - settled, !lines || span.end != SpanLines::kNone);
    if (lines && span.opens >= 2) begin_slot_line(false);
    if (last_line) {
      line_open_ = false;
      wrapped_ = span.open_wrapped;
      if (until > settled) kanji_at_end_ = text[until - 1] >= 0x80;
      content_run(text + until, printed - until, false);
    } else if (lines && span.opens >= 1) {
      begin_slot_line(span.open_wrapped);
    }
    kanji_at_end_ = text[printed - 1] >= 0x80;
  }
  if (to > printed) white(text + printed, to - printed);
  if (span.end != SpanLines::kNone && (span.open == SpanLines::kNone || printed <= settled)) {
    line_open_ = false;
    wrapped_ = span.end_wrapped;
  }
}

// Plain text from `from` to `to` within the block at `block` that passes
// the right margin, where the printer wraps it onto lines that keep to the
// page: the characters that fit each line go on it (a kanji that the
// margin cuts wraps whole), and no byte marks the wraps. False, with
// nothing placed, where a wrap would end the page or a character is wider
// than the line: place_cut() places that.
bool TextConverter::wrap(std::size_t from, std::size_t to, std::size_t block, const PlainBlock& b,
                         std::int64_t& feeds, std::size_t& printed) {
  const std::size_t start = from;
  const std::int64_t column = model_.column();
  const std::int64_t line = model_.line_room() / column;  // columns of a whole line
  std::int64_t room = model_.room() / column;
  std::int64_t wraps = 0;
  // Count the wraps first: the model moves only when all keep to the page.
  for (std::size_t at = from; static_cast<std::int64_t>(to - at) > room;) {
    std::size_t fit = at + static_cast<std::size_t>(std::max<std::int64_t>(room, 0));
    if ((b.trails >> (fit - block) & 1) != 0) --fit;
    if (fit == at && room == line) return false;
    if (++wraps > feeds) return false;
    at = fit;
    room = line;
  }
  const bool lines = settings_.missing != nullptr;
  room = model_.room() / column;
  while (static_cast<std::int64_t>(to - from) > room) {
    std::size_t fit = from + static_cast<std::size_t>(std::max<std::int64_t>(room, 0));
    if ((b.trails >> (fit - block) & 1) != 0) --fit;
    model_.advance(static_cast<std::int64_t>(fit - from) * column);
    model_.next_line();
    if (trace_ != nullptr) line_event(plain_base_ + fit, Trace::kWrap);
    if (lines) {
      follow_lines(block, b, from - block, fit - block);
      span_.end_line(fit, true);
    }
    from = fit;
    room = line;
  }
  model_.advance(static_cast<std::int64_t>(to - from) * column);
  if (lines) follow_lines(block, b, from - block, to - block);
  feeds -= wraps;
  const std::uint64_t printing = b.printing & below(to - block) & ~below(start - block);
  if (printing != 0) printed = block + static_cast<std::size_t>(63 - std::countl_zero(printing)) + 1;
  return true;
}

// Plain text from `from` to `to` within the block at `block` that passes
// the right margin: the characters that fit go on, and the one at the
// margin wraps as place() decides; a kanji that the margin cuts (its trail
// is marked in `trails`) wraps whole.
void TextConverter::place_cut(const std::uint8_t* text, std::size_t from, std::size_t to, std::size_t block,
                              std::uint64_t trails) {
  const std::int64_t column = model_.column();
  while (from < to && !past_last_) {
    const std::int64_t room = model_.room();
    std::size_t fit = room >= column ? from + std::min(to - from, static_cast<std::size_t>(room / column)) : from;
    if (fit < to && (trails >> (fit - block) & 1) != 0) --fit;
    if (fit > from) {
      model_.advance(static_cast<std::int64_t>(fit - from) * column);
      if (selected_) emit(text + from, fit - from);
      from = fit;
      continue;
    }
    const std::size_t n = text[from] >= 0x80 ? 2 : 1;
    place(static_cast<std::int64_t>(n) * column, text + from, n, text[from] != ' ');
    from += n;
  }
}

// Bytes of a chosen page within one printed line, as put() would hand them
// on one at a time: spaces before the first character that prints and
// after the last are held.
void TextConverter::emit(const std::uint8_t* bytes, std::size_t n) {
  const std::size_t first = first_printing(bytes, 0, n);
  std::size_t printed = n;
  while (printed > first && bytes[printed - 1] == ' ') --printed;
  if (first > 0) white(bytes, first);
  if (printed > first) {
    content_run(bytes + first, printed - first, false);
    kanji_at_end_ = bytes[printed - 1] >= 0x80;
  }
  if (printed < n) white(bytes + printed, n - printed);
}

void TextConverter::finish() {
  if (!decoder_ && !refused_ && (!window_.empty() || first_window_)) decide();
  if (refused_) return;
  if (decoder_ && !past_last_) {
    drain_chunks();
    if (!past_last_) convert({chars_.data(), decoder_->finish(chars_.data())});
  }
  if (!started_ || stopped_) return;
  const std::size_t keep = pending_breaks_.empty() ? pending_.size() : pending_breaks_.front();
  append(pending_.data(), keep);
  pending_.clear();
  pending_breaks_.clear();
  output_.page_done(++printed_pages_);
  kana_at_end_ = false;
  line_held_ = false;
  hand_on();
}

void TextConverter::convert(std::span<const char32_t> chars) {
  for (const char32_t c : chars) {
    if (past_last_) return;
    put(c);
  }
}

void TextConverter::put(char32_t c) {
  const char32_t before = previous_;
  previous_ = c;
  if (c < 0x80) {
    if (c >= 0x20 && c != 0x7F) {
      single(static_cast<std::uint8_t>(c));
    } else if (c == kTab || c == kLineFeed || c == kFormFeedByte || c == kCarriageReturn) {
      control(c);
    } else {
      ++counts_.controls;
    }
    return;
  }
  if (const printer::JisCode code = printer::jis0208_code(c)) {
    kanji(code);
    return;
  }
  if (c >= kHalfWidthFirst && c <= kHalfWidthLast) {
    const std::uint8_t euc[] = {kSs2, static_cast<std::uint8_t>(c - kHalfWidthFirst + 0xA1)};
    place(model_.column(), euc, 2, true);
    return;
  }
  if (c == kYenSign) {
    single(0x5C);
    return;
  }
  if (c <= 0x9F) {  // C1 controls
    ++counts_.controls;
    return;
  }
  if (c == kVoicedMark || c == kSemiVoicedMark) {
    // Kana and a combining mark are one kana of the same width: the kana
    // already handed on becomes the one they make.
    if (const char32_t composed = compose_kana(before, c)) {
      if (kana_at_end_) {
        const printer::JisCode code = printer::jis0208_code(composed);
        out_[out_used_ - 2] = static_cast<std::uint8_t>(printer::jis_row(code) | 0x80);
        out_[out_used_ - 1] = static_cast<std::uint8_t>(printer::jis_cell(code) | 0x80);
      }
      previous_ = composed;
      return;
    }
  }
  put_missing(c);
}

// The one place where a character the printer lacks is decided. One that
// stands in for nothing (a combining mark) is no character of its own in a
// cell, and bytes that are no character are no glyph: neither is drawn.
void TextConverter::put_missing(char32_t c) {
  const Substitution* row = find_substitution(c);
  if (row != nullptr && row->kind == Substitution::kDrop) return;
  if (row != nullptr && row->kind == Substitution::kExact) {
    for (const char32_t* to = row->to; *to != 0; ++to) put(*to);
    return;
  }
  const bool own_cell = (row == nullptr || row->to[0] != 0) && c != kInvalid;
  if (settings_.missing != nullptr && own_cell) {
    if (trace_ != nullptr) return give_up();  // the job's font is asked on its thread alone
    if (settings_.missing->has(c)) {
      user_kanji(c);
      return;
    }
  }
  if (row != nullptr) {
    ++counts_.substituted;
    note(counts_.substituted_examples, c);
    for (const char32_t* to = row->to; *to != 0; ++to) put(*to);
    return;
  }
  ++counts_.geta;
  note(counts_.geta_examples, c);
  kanji(printer::kGeta);
}

void TextConverter::note(std::array<char32_t, TextCounts::kExamples>& examples, char32_t c) {
  for (char32_t& e : examples) {
    if (e == c) return;
    if (e == 0) {
      e = c;
      return;
    }
  }
}

void TextConverter::single(std::uint8_t b) { place(model_.column(), &b, 1, b != ' '); }

void TextConverter::kanji(printer::JisCode code) {
  const std::uint8_t euc[] = {static_cast<std::uint8_t>(printer::jis_row(code) | 0x80),
                              static_cast<std::uint8_t>(printer::jis_cell(code) | 0x80)};
  place(2 * model_.column(), euc, 2, true);
  kana_at_end_ = selected_;
}

// A character drawn for the printer: the code of the user area that holds
// its pattern, the pattern sent before the line when the code does not
// hold it yet, or the geta mark when no code is free for the line. It
// takes a kanji's room either way, so the pages are the same whichever it
// gets.
void TextConverter::user_kanji(char32_t c) {
  move(2 * model_.column());
  kana_at_end_ = false;
  if (!selected_) {
    ++counts_.downloaded;
    note(counts_.downloaded_examples, c);
    return;
  }
  open_content();
  const UserKanjiSlots::Slot slot = slots_.take(c, line_held_);
  printer::JisCode code = slot.code;
  if (code == 0) {
    ++counts_.geta;
    note(counts_.geta_examples, c);
    code = printer::kGeta;
  } else {
    ++counts_.downloaded;
    note(counts_.downloaded_examples, c);
    if (slot.define) define_before_line(code, c);
  }
  const std::uint8_t euc[] = {static_cast<std::uint8_t>(printer::jis_row(code) | 0x80),
                              static_cast<std::uint8_t>(printer::jis_cell(code) | 0x80)};
  append(euc, 2);
  kanji_at_end_ = true;
}

// The pattern of `c` for `code`, sent where the printed line begins: the
// text before the line goes on, then the definition, and the line so far
// stays held. A line that begins at a wrap inside a kanji run has its
// definitions framed by kanji mode off and on again.
void TextConverter::define_before_line(printer::JisCode code, char32_t c) {
  printer::UserKanjiPattern pattern;
  settings_.missing->draw(c, pattern);
  ++counts_.definitions;
  std::uint8_t command[2 + 4 + printer::kUserKanjiPatternBytes + 2];
  std::size_t n = 0;
  const auto add = [&command, &n](std::span<const std::uint8_t> bytes) {
    std::memcpy(command + n, bytes.data(), bytes.size());
    n += bytes.size();
  };
  if (kanji_before_line_) add(kKanjiOff);
  // FS 2 77 cc  define a user kanji
  const std::uint8_t define[] = {kFs, 0x32, printer::jis_row(code), printer::jis_cell(code)};
  add(define);
  add(pattern);
  if (kanji_before_line_) add(kKanjiOn);
  if (stopped_) return;
  if (line_start_ > 0 && !output_.text({out_.data(), line_start_})) stopped_ = true;
  if (!stopped_ && !output_.commands({command, n})) stopped_ = true;
  std::memmove(out_.data(), out_.data() + line_start_, out_used_ - line_start_);
  out_used_ -= line_start_;
  line_start_ = 0;
}

// The model moves on by a character `width` wide; one that wraps ends the
// printed line, and perhaps the page.
void TextConverter::move(std::int64_t width) {
  if (width <= model_.room()) {
    model_.advance(width);
    return;
  }
  const printer::PageFrame frame = model_.frame();
  if (model_.room() < frame.right_margin - frame.left_margin) {
    line_open_ = false;
    wrapped_ = true;
    if (trace_ != nullptr) line_event(stream(), Trace::kWrap);
  }
  const std::size_t pages = model_.pages();
  model_.put(width);
  if (model_.pages() != pages) page_ended(std::nullopt);
}

void TextConverter::place(std::int64_t width, const std::uint8_t* bytes, std::size_t n, bool visible) {
  move(width);
  kana_at_end_ = false;
  if (!selected_) return;
  if (visible) {
    content(bytes, n);
  } else {
    white(bytes, n);
  }
}

void TextConverter::control(char32_t c) {
  const auto b = static_cast<std::uint8_t>(c);
  const std::size_t pages = model_.pages();
  if (trace_ != nullptr && (c == kLineFeed || c == kFormFeedByte))
    line_event(stream(), c == kLineFeed ? Trace::kLine : Trace::kForm);
  model_.control(action_of(c));
  kana_at_end_ = false;
  if (c != kTab) {  // the printer prints its line
    line_open_ = false;
    wrapped_ = false;
  }
  if (model_.pages() != pages) {
    page_ended(b);
  } else if (selected_) {
    white(&b, 1);
  }
}

void TextConverter::page_ended(std::optional<std::uint8_t> break_byte) {
  const bool next = selected(page_ + 1);
  if (selected_) {
    pending_breaks_.push_back(pending_.size());
    // A wrap onto a page that is printed needs no byte: the printer wraps too.
    if (break_byte) pending_.push_back(*break_byte);
    else if (!next) pending_.push_back(kFormFeedByte);
  }
  ++page_;
  selected_ = next;
  if (last_selected_ != 0 && page_ > last_selected_) past_last_ = true;
}

// Something that prints comes: the job begins, the white space held before
// it goes on, and a printed line that begins here has its definitions go
// here.
void TextConverter::open_content() {
  if (!started_) {
    started_ = true;
    output_.begin();
  }
  if (!pending_.empty() || !pending_breaks_.empty()) flush_pending();
  if (trace_ != nullptr && trace_->lead == Trace::kNone) trace_->lead = streamed_;
  if (line_open_) return;
  line_open_ = true;
  if (settings_.missing == nullptr) return;
  begin_slot_line(wrapped_);
  line_held_ = true;
  line_start_ = out_used_;
  kanji_before_line_ = kanji_at_end_;
}

void TextConverter::content(const std::uint8_t* bytes, std::size_t n) {
  open_content();
  append(bytes, n);
  kanji_at_end_ = n == 2 && bytes[0] >= 0xA1;
}

// A run of plain text that prints, which may hold several lines; the
// caller says what its last character leaves kanji_at_end_. With `direct`
// (no printed line of it can still take a definition), a long run goes on
// from where it lies, but for its last character, which a combining mark
// after it may still change.
void TextConverter::content_run(const std::uint8_t* bytes, std::size_t n, bool direct) {
  open_content();
  kana_at_end_ = false;  // the text handed on no longer ends with it
  if (direct && n >= kDirect) {
    const std::size_t last = bytes[n - 1] >= 0x80 ? 2 : 1;
    line_held_ = false;
    hand_on();
    if (!stopped_ && !output_.text({bytes, n - last})) stopped_ = true;
    streamed_ += n - last;
    bytes += n - last;
    n = last;
  }
  append(bytes, n);
}

// Held up to kMaxPending bytes; the byte past that goes on, with all that
// was held before it.
void TextConverter::white(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    const std::size_t room = pending_.size() < kMaxPending ? kMaxPending - pending_.size() : 0;
    const std::size_t held = std::min(n, room);
    pending_.insert(pending_.end(), bytes, bytes + held);
    if (held == n) return;
    if (trace_ != nullptr) return give_up();
    content(bytes + held, 1);
    bytes += held + 1;
    n -= held + 1;
  }
}

void TextConverter::flush_pending() {
  if (!pending_.empty()) kanji_at_end_ = false;
  append(pending_.data(), pending_.size());
  for (std::size_t i = 0; i < pending_breaks_.size(); ++i) output_.page_done(++printed_pages_);
  pending_.clear();
  pending_breaks_.clear();
}

// More than the buffer holds (page ends held in a row) goes on in pieces:
// the job takes its text cut anywhere.
void TextConverter::append(const std::uint8_t* bytes, std::size_t n) {
  if (n == 0) return;  // `bytes` may be an empty vector's null
  streamed_ += n;
  if (out_used_ + n > out_.size()) hand_on();
  while (n > out_.size() - out_used_) {
    const std::size_t part = out_.size() - out_used_;
    std::memcpy(out_.data() + out_used_, bytes, part);
    out_used_ += part;
    bytes += part;
    n -= part;
    hand_on();
  }
  std::memcpy(out_.data() + out_used_, bytes, n);
  out_used_ += n;
}

// Hands on the text so far; the last kana stays while a mark may change
// it, and a printed line short enough stays while a definition may still go
// before it.
void TextConverter::hand_on() {
  std::size_t keep = kana_at_end_ ? 2 : 0;
  if (line_held_ && out_used_ - line_start_ <= kMaxLineHeld) {
    keep = std::max(keep, out_used_ - line_start_);
  } else {
    line_held_ = false;
  }
  if (out_used_ > keep && !stopped_ && !output_.text({out_.data(), out_used_ - keep})) stopped_ = true;
  std::memmove(out_.data(), out_.data() + out_used_ - keep, keep);
  line_start_ -= std::min(line_start_, out_used_ - keep);
  out_used_ = keep;
}

}  // namespace kanaprint::text
