// SPDX-License-Identifier: Apache-2.0
// The text job: the converter's EUC-JP text printed as kanaprint prints
// EUC-JP text, the set-up sequence first, each copy followed by its form
// feed, the printer reset last. The set-up sequence is also written into
// memory once, so that the page model starts from the bytes the printer
// gets.
#include "text/text_job.h"

#include <emmintrin.h>  // SSE2, part of every x86-64 processor
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/bytes.h"
#include "base/file.h"
#include "base/ring_reader.h"
#include "base/truncate.h"
#include "driver/job.h"
#include "setup/paper.h"
#include "setup/prologue.h"

namespace kanaprint::text {
namespace {

// The buffer a pipe read from is asked for: its writer then writes on
// while the reader is away, and each waits for the other less often.
constexpr int kPipeSize = 1024 * 1024;

// A line spacing or width that the set-up sequence's truncations must not
// round down past the value meant: one part in 2^40 over it.
constexpr double kLean = 1 + 0x1p-40;

std::vector<std::uint8_t> prologue_of(JobSettings settings) {
  std::vector<std::uint8_t> bytes;
  const ByteSink sink{[](void* context, std::span<const std::uint8_t> taken) {
                        auto& to = *static_cast<std::vector<std::uint8_t>*>(context);
                        to.insert(to.end(), taken.begin(), taken.end());
                        return 0;
                      },
                      &bytes};
  PrinterOut memory(sink);
  write_prologue(settings, memory);
  memory.close();
  return bytes;
}

}  // namespace

printer::Paper paper_of(const char* symbol) {
  double width = 0;
  double height = 0;
  find_paper_size(symbol, width, height);
  return {truncate_to_int(static_cast<long double>(width) * printer::kUnitsPerInch),
          truncate_to_int(static_cast<long double>(height) * printer::kUnitsPerInch)};
}

JobSettings job_settings_of(const TextSettings& text) {
  JobSettings s;
  s.kanji_code = kEucJp;
  s.paper_symbol = text.paper;
  s.font_width = 72.0 / text.cpi;
  s.line_space = 72.0 / text.lpi * kLean;
  s.line_space_set = 1;
  s.kanji_font = text.kanji_typeface;
  s.special_mode = text.page_length ? 1 : 0;
  s.margin_left = text.margin_left;
  s.margin_right = text.margin_right;
  s.copies = text.copies;
  return s;
}

// The job's printer side: kanaprint's job, started when the first thing to
// print comes. Its reports are gathered and handed on a line at a time.
class TextJob::Printer final : public TextConverter::Output {
 public:
  Printer(const TextSettings& text, PrinterOut& out, PageDone page_done, const char* program_name,
          const char* prefix, std::FILE* err)
      : settings_(job_settings_of(text)),
        out_(out),
        page_done_(std::move(page_done)),
        program_name_(program_name),
        prefix_(prefix),
        err_(err),
        job_(settings_, out, program_name, reports()) {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  void begin() override {
    begun_ = true;
    job_.start();
  }
  bool text(std::span<const std::uint8_t> euc) override { return job_.feed(euc); }
  bool commands(std::span<const std::uint8_t> bytes) override { return job_.feed_commands(bytes); }
  void page_done(std::size_t number) override {
    if (page_done_) page_done_(number, settings_.copies);
  }

  // The caller reports a read error: it only makes the job a failure here.
  int finish(int read_error) {
    int status = read_error;
    if (begun_) {
      if (job_.finish() != 0) status = 1;
    } else if (const int error = out_.close(); error != 0) {  // nothing to print: nothing is sent
      std::fprintf(reports(), "%s: %s\n", program_name_, std::strerror(error));
      status = 1;
    }
    hand_on_reports();
    return status == 0 ? 0 : 1;
  }

  // A copy of the settings before the set-up sequence rewrites them.
  JobSettings settings() const { return job_settings_of_copy_; }

 private:
  // Where the job's reports go: into memory, or straight on when no stream
  // can be made there.
  std::FILE* reports() const { return reports_.get() != nullptr ? reports_.get() : err_; }

  void hand_on_reports() {
    const std::string kept = reports_.text();
    std::string_view text(kept);
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      std::fprintf(err_, "%s%.*s\n", prefix_, static_cast<int>(line.size()), line.data());
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }

  JobSettings settings_;
  JobSettings job_settings_of_copy_ = settings_;
  PrinterOut& out_;
  PageDone page_done_;
  const char* program_name_;
  const char* prefix_;
  std::FILE* err_;
  MemoryFile reports_;  // in memory: a file opened here could take a closed output's descriptor
  PrintJob job_;
  bool begun_ = false;
};

// The printer side on a thread of its own. What the converter hands on, on
// the caller's thread, goes into a bounded ring of blocks and is handed to
// the printer side on its thread in the same order. A block is a list of
// marks: text, the job begun, a page done, printer commands. The text and
// the commands are copied into the block's bytes, but for text that the
// converter holds where it lies (text_held()), which the block refers to
// until the printer side has taken it. Once the printer side takes no more,
// every call on the caller's side says so and the blocks still to come are
// dropped, and so no longer refer to anything. The ring is allocated when
// the relay is made: nothing is allocated while the text streams.
class TextJob::Relay final : public TextConverter::Output {
 public:
  // The chunks of text held that the blocks on their way refer to, about:
  // the converter's workers need as many chunks more (Settings::held).
  static constexpr std::size_t kHeldChunks = 8;

  // Null when the ring cannot be allocated or the thread started: the job
  // then runs on the caller's thread.
  static std::unique_ptr<Relay> start(TextConverter::Output& printer) {
    try {
      return std::make_unique<Relay>(printer);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
  }

  explicit Relay(TextConverter::Output& printer) : printer_(printer) {
    for (Block& b : blocks_) {
      b.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
      b.marks.reserve(kBlockMarks);
    }
    thread_ = std::thread([this] { run(); });
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;
  // Without finish() (the caller's side failed), the blocks not yet taken
  // are dropped; the thread is joined either way.
  ~Relay() override {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard lock(mutex_);
      abandoned_ = true;
    }
    ready_.notify_one();
    thread_.join();
  }

  void begin() override { mark({nullptr, 0, 0, Kind::kBegin}); }
  void page_done(std::size_t number) override { mark({nullptr, number, 0, Kind::kPageDone}); }

  bool text(std::span<const std::uint8_t> euc) override {
    while (!stopped()) {
      Block& b = room();
      const std::size_t n = std::min(euc.size(), kBlockBytes - b.used);
      std::uint8_t* const to = b.bytes.get() + b.used;
      copy_streaming(to, euc.data(), n);
      add_text(b, to, n, 0);
      b.used += n;
      b.weight += n;
      euc = euc.subspan(n);
      if (euc.empty()) return true;
    }
    return false;
  }

  bool text_held(std::span<const std::uint8_t> euc, std::size_t hold) override {
    if (stopped()) return false;
    if (euc.empty()) return true;
    Block& b = room();
    add_text(b, euc.data(), euc.size(), hold);
    if (b.first_hold == 0) b.first_hold = hold;
    b.weight += euc.size();
    return true;
  }

  bool released(std::size_t hold) override {
    const std::lock_guard lock(mutex_);
    return released_by(hold);
  }

  // The block being filled is handed on first when it refers to the text
  // waited for; the printer side takes the blocks handed on, or drops them
  // once stopped, so the wait always ends.
  void wait_released(std::size_t hold) override {
    std::unique_lock lock(mutex_);
    while (!released_by(hold)) {
      if (filling().first_hold != 0 && filling().first_hold <= hold) {
        lock.unlock();
        hand_on();
        lock.lock();
      } else {
        free_.wait(lock);
      }
    }
  }

  // Commands longer than a block (none that the converter makes) go as
  // several, one after the other, which the job takes as one.
  bool commands(std::span<const std::uint8_t> bytes) override {
    while (!stopped()) {
      if (filling().used != 0 && bytes.size() > kBlockBytes - filling().used) hand_on();
      Block& b = room();
      const std::size_t n = std::min(bytes.size(), kBlockBytes - b.used);
      std::uint8_t* const to = b.bytes.get() + b.used;
      if (n != 0) std::memcpy(to, bytes.data(), n);
      b.marks.push_back({to, n, 0, Kind::kCommands});
      b.used += n;
      b.weight += n;
      bytes = bytes.subspan(n);
      if (bytes.empty()) return true;
    }
    return false;
  }

  // The printer side takes no more.
  bool stopped() const { return stopped_.load(std::memory_order_acquire); }

  // Hands on the last block and joins the thread once it has taken every
  // block; throws what the printer side threw.
  void finish() {
    _mm_sfence();  // the text copied streaming
    {
      const std::lock_guard lock(mutex_);
      if (!filling().marks.empty()) ++handed_;
      finished_ = true;
    }
    ready_.notify_one();
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  enum class Kind : std::uint8_t { kText, kBegin, kPageDone, kCommands };
  struct Mark {
    const std::uint8_t* data;  // the text's or the commands' bytes
    std::size_t size;          // their length; the page's number
    std::size_t hold;          // of text held; 0: in the block's bytes
    Kind kind;
  };
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t used = 0;        // of `bytes`
    std::size_t weight = 0;      // the bytes of the text and commands marked
    std::size_t first_hold = 0;  // of the first text held that it refers to; 0: none
    std::vector<Mark> marks;
  };
  static constexpr std::size_t kBlocks = 8;
  // The bytes a block holds, and the text, copied or held, after which it
  // is handed on: enough for the job's conversion to share it out, little
  // enough that the text held is soon released.
  static constexpr std::size_t kBlockBytes = 128 * 1024;
  static constexpr std::size_t kBlockMarks = 1024;

  // The block the caller's side fills: always one the printer side is not
  // taking.
  Block& filling() { return blocks_[handed_ % kBlocks]; }

  // The block being filled, handed on first when it has no room for
  // another mark or marks a block's worth of text.
  Block& room() {
    if (filling().marks.size() == kBlockMarks || filling().weight >= kBlockBytes) hand_on();
    return filling();
  }

  static void add_text(Block& b, const std::uint8_t* data, std::size_t n, std::size_t hold) {
    if (n == 0) return;
    Mark* const last = b.marks.empty() ? nullptr : &b.marks.back();
    if (last != nullptr && last->kind == Kind::kText && last->hold == hold && last->data + last->size == data) {
      last->size += n;
    } else {
      b.marks.push_back({data, n, hold, Kind::kText});
    }
  }

  void mark(const Mark& m) {
    if (stopped()) return;
    room().marks.push_back(m);
  }

  // Whether the printer side is done with the text held up to `hold`: it
  // has fed text held later, or the blocks it has not taken refer to none
  // of it (the holds grow from block to block). Under the lock, on the
  // caller's thread, which alone writes the blocks.
  bool released_by(std::size_t hold) const {
    if (hold < fed_hold_) return true;
    for (std::size_t n = taken_; n <= handed_; ++n) {
      const std::size_t first = blocks_[n % kBlocks].first_hold;
      if (first != 0) return hold < first;
    }
    return true;
  }

  // Hands the block filled to the printer side and waits until the next
  // one is free. The printer side takes every block, or drops it once
  // stopped, so the wait always ends.
  void hand_on() {
    _mm_sfence();  // the text copied streaming
    std::unique_lock lock(mutex_);
    ++handed_;
    ready_.notify_one();
    free_.wait(lock, [this] { return handed_ - taken_ < kBlocks; });
    Block& b = filling();
    b.used = 0;
    b.weight = 0;
    b.first_hold = 0;
    b.marks.clear();
  }

  void run() {
    for (std::size_t n = 0;; ++n) {
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return handed_ != n || finished_ || abandoned_; });
        if (abandoned_ || handed_ == n) return;
      }
      if (!stopped()) take(blocks_[n % kBlocks]);
      {
        const std::lock_guard lock(mutex_);
        taken_ = n + 1;
      }
      free_.notify_one();
    }
  }

  void stop() { stopped_.store(true, std::memory_order_release); }

  // Text held up to `hold` was fed: what was held before is no longer read.
  void fed(std::size_t hold) {
    {
      const std::lock_guard lock(mutex_);
      fed_hold_ = hold;
    }
    free_.notify_one();
  }

  // One block to the printer side, in order: the text between the marks
  // that cut it (the job begun, commands, the block's end) in as few calls
  // as it lies in pieces (one, but for text held apart from the block's
  // bytes), the pages that end within it told right after. Anything the
  // printer side throws stops it and is thrown again by finish().
  void take(const Block& b) {
    try {
      std::span<const std::uint8_t> text;  // not yet fed
      std::size_t hold = 0;                // the last hold of its text held
      std::size_t told = 0;                // the marks before this one are done
      const auto feed = [&]() {
        if (!text.empty() && !printer_.text(text)) stop();
        text = {};
        if (hold != 0) fed(std::exchange(hold, 0));
        return !stopped();
      };
      const auto cut = [&](std::size_t mark) {
        if (!feed()) return false;
        for (; told < mark && !stopped(); ++told) {
          if (b.marks[told].kind == Kind::kPageDone) printer_.page_done(b.marks[told].size);
        }
        told = mark + 1;
        return !stopped();
      };
      for (std::size_t i = 0; i < b.marks.size(); ++i) {
        const Mark& m = b.marks[i];
        switch (m.kind) {
          case Kind::kPageDone:
            break;
          case Kind::kText:
            if (text.data() + text.size() == m.data) {
              text = {text.data(), text.size() + m.size};
            } else {
              if (!feed()) return;
              text = {m.data, m.size};
            }
            if (m.hold != 0) hold = m.hold;
            break;
          case Kind::kBegin:
            if (!cut(i)) return;
            printer_.begin();
            break;
          case Kind::kCommands:
            if (!cut(i)) return;
            if (!printer_.commands({m.data, m.size})) return stop();
            break;
        }
      }
      cut(b.marks.size());
    } catch (...) {
      failure_ = std::current_exception();
      stop();
    }
  }

  TextConverter::Output& printer_;
  Block blocks_[kBlocks];
  std::mutex mutex_;
  std::condition_variable ready_;  // a block handed on, or the end
  std::condition_variable free_;   // a block taken, or text held fed
  std::size_t handed_ = 0;         // blocks handed on; the next one is being filled
  std::size_t taken_ = 0;          // blocks taken (or dropped) by the printer side
  std::size_t fed_hold_ = 0;       // the hold of the text held fed last
  bool finished_ = false;          // every block is handed on
  bool abandoned_ = false;         // the job goes without finishing
  std::atomic<bool> stopped_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

namespace {

// Workers for the processors the job may run on: half of them, rounded
// up, as the converter's thread, the printer side's two and the reader's
// need the rest but are not always busy, and no more than six, beyond which
// the converter's thread and the printer side's bound the time; none on
// fewer than four, where a worker only adds its copies to the converter's
// time.
std::size_t default_workers() {
  std::size_t processors = std::thread::hardware_concurrency();
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) processors = static_cast<std::size_t>(CPU_COUNT(&set));
#endif
  return processors < 4 ? 0 : std::min<std::size_t>((processors + 1) / 2, 6);
}

TextConverter::Settings converter_settings(const TextSettings& text, std::span<const std::uint8_t> prologue,
                                           std::size_t held) {
  TextConverter::Settings s;
  s.encoding = text.encoding;
  s.pages = text.pages;
  s.paper = paper_of(text.paper);
  s.prologue = prologue;
  s.missing = text.missing;
  s.whole_runs = text.whole_runs;
  s.workers = text.workers ? *text.workers : default_workers();
  s.chunk = text.chunk;
  s.carry = text.carry;
  s.held = held;
  return s;
}

}  // namespace

TextJob::TextJob(const TextSettings& settings, PrinterOut& out, PageDone page_done, const char* program_name,
                 const char* prefix, std::FILE* err)
    : printer_(std::make_unique<Printer>(settings, out, std::move(page_done), program_name, prefix, err)),
      relay_(settings.printer_thread ? Relay::start(*printer_) : nullptr),
      prologue_(prologue_of(printer_->settings())),
      converter_(converter_settings(settings, prologue_, relay_ ? Relay::kHeldChunks : 0),
                 relay_ ? static_cast<TextConverter::Output&>(*relay_) : *printer_) {}

// The relay's thread is joined before the converter goes, whose chunks
// the relay's blocks may refer to.
TextJob::~TextJob() { relay_.reset(); }

bool TextJob::feed(std::span<const std::uint8_t> bytes) {
  if (relay_ && relay_->stopped()) return false;
  return converter_.feed(bytes);
}

// The bytes the ring reader read ahead of those fed are read again. Any
// other stream is read through its descriptor, which nothing reads ahead.
int TextJob::read(std::FILE* in) {
  const auto feed_block = [this](std::span<const std::uint8_t> block) { return feed(block); };
  // Only read_chunks() stops before the end of the text past its last page
  // chosen; every other reading takes the rest for nothing.
  const auto read_chunks = [&] {
    const std::optional<int> read = converter_.read_chunks(in);
    left_unread_ = read && *read == 0 && converter_.past_last_page();
    return read;
  };
  if (!is_regular_file(in)) {
    const int fd = fileno(in);
    if (fd < 0) return read_blocks(in, feed_block, kTextReadRing);
    enlarge_pipe(fd, kPipeSize);
    const int error = read_descriptor_blocks(
        fd, [this](std::span<const std::uint8_t> block) { return feed(block) && !converter_.takes_chunks(); });
    if (error != 0 || !converter_.takes_chunks() || (relay_ && relay_->stopped())) return error;
    if (const std::optional<int> read = read_chunks()) return *read;
    return read_descriptor_blocks(fd, feed_block);
  }
  const off_t start = ftello(in);
  if (start < 0) return read_blocks(in, feed_block, kTextReadRing);
  off_t fed = 0;
  const int error = read_blocks(
      in,
      [&](std::span<const std::uint8_t> block) {
        if (!feed(block)) return false;
        fed += static_cast<off_t>(block.size());
        return !converter_.takes_chunks();
      },
      kTextReadRing);
  if (error != 0 || !converter_.takes_chunks() || (relay_ && relay_->stopped())) return error;
  if (fseeko(in, start + fed, SEEK_SET) != 0) return errno != 0 ? errno : EIO;
  if (const std::optional<int> read = read_chunks()) return *read;
  return read_blocks(in, feed_block, kTextReadRing);
}

int TextJob::finish(int read_error) {
  converter_.finish();
  if (relay_) relay_->finish();
  const int status = printer_->finish(read_error);
  return refused() ? 1 : status;
}

}  // namespace kanaprint::text
