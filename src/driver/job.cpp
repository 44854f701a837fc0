// SPDX-License-Identifier: Apache-2.0
// The driver: settings, streams, the three phases of the job (set-up
// sequence, copies, job end) and the exit status.
#include "driver/job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/file.h"
#include "base/ring_reader.h"
#include "base/watch.h"
#include "options/options.h"
#include "setup/prologue.h"

namespace kanaprint {
namespace {

void report_open_failure(std::FILE* err, const char* path) {
  std::fprintf(err, "can't open file : %s\n", path);
}

// A report in the system's form: "name: text", or the text alone without
// a name.
void report(std::FILE* err, std::string_view program_name, const char* text) {
  if (program_name.empty())
    std::fprintf(err, "%s\n", text);
  else
    std::fprintf(err, "%.*s: %s\n", static_cast<int>(program_name.size()), program_name.data(),
                 text);
}

// The refusal to write over the input, naming the output path when there
// is one.
void report_same_file(std::FILE* err, std::string_view program_name, const char* path) {
  if (!program_name.empty())
    std::fprintf(err, "%.*s: ", static_cast<int>(program_name.size()), program_name.data());
  if (path != nullptr) std::fprintf(err, "%s: ", path);
  std::fputs("input file is output file\n", err);
}

// An error number as an exit status: never one that reads as success.
int status_of(int error) { return error % 256 == 0 ? 1 : error; }

bool is_directory(std::FILE* f) {
  struct stat st {};
  return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether `out` is the regular file that `in` reads: writing it would
// destroy the text before it is read.
bool is_input_file(std::FILE* in, const struct stat& out) {
  struct stat st {};
  const int fd = fileno(in);
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == out.st_dev &&
         st.st_ino == out.st_ino;
}

bool path_is_input_file(std::FILE* in, const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && is_input_file(in, st);
}

bool fd_is_input_file(std::FILE* in, int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && is_input_file(in, st);
}

// One copy is streamed as it is converted; several are held and repeated.
BodyWriter::Mode body_mode(std::int32_t copies) {
  if (copies <= 0) return BodyWriter::Mode::Discard;
  return copies > 1 ? BodyWriter::Mode::Hold : BodyWriter::Mode::Stream;
}

// Text is converted in pieces of at most kPiece bytes, a buffer of the
// ring reader. The middle lines of a piece of kLeastSplit bytes or more,
// from the first line feed past the job's share of it to its last line
// feed, are converted by the helper; smaller pieces (reads of a pipe) are
// not worth the hand-over. The job's share is counted in kShares parts of
// the piece: half to start with, then moved a part at a time towards the
// side that finishes last, so that both finish together (lines of one
// kind convert faster on one side than on the other), between a quarter
// and three quarters.
constexpr std::size_t kPiece = kReadRing.buffer_size;
constexpr std::size_t kLeastSplit = 128 * 1024;

// Whether the output is a pipe or a socket: its reader, which runs beside
// the job, bounds the time of a streamed body, and a helper would only take
// processor time from it. A held body is written once it is converted, and
// is helped whatever its output.
bool writes_to_pipe(const PrinterOut& out) {
  struct stat st {};
  return out.fd() >= 0 && fstat(out.fd(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

// A line feed leaves the conversion as a new converter begins, so the
// lines after one are converted by a converter of their own as the job's
// would convert them. The helper converts them on a thread of its own
// while the job converts the lines before; its bytes are used when both
// converters, the job's after the lines before and the helper's after its
// own, are at a line's start, and the job converts the lines itself
// otherwise. Each side waits for the other awake a while before it sleeps
// (base/watch.h). A streamed body takes the helper's bytes as they are; a
// held one sets their room aside in its place, and the helper copies them
// there from its own (still cached) bytes while the job goes on, before it
// converts the next lines.
class PrintJob::Helper {
 public:
  // Throws std::system_error or std::bad_alloc when it cannot start.
  Helper(int kanji_code, int filter_mode, std::FILE* err)
      : kanji_code_(kanji_code), filter_mode_(filter_mode), err_(err), held_(BodyWriter::Mode::Hold, nullptr, err) {
    converter_.emplace(kanji_code_, filter_mode_, err_);
    places_.reserve(8);  // a place for each block the room crosses: more than a piece needs
    if (!held_.start()) throw std::bad_alloc();
    thread_ = std::thread([this] { run(); });
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  // Lines still being converted (or copied) are waited for first: the
  // helper's Idle after them would otherwise overwrite the Stop. Bytes set
  // aside but not yet copied are left as they are.
  ~Helper() {
    wait_while(State::Work);
    hand_over(State::Stop);
    thread_.join();
  }

  // Converts `lines`, which begin a line and end with a line feed; they
  // stay as they are until wait() returns.
  void start(std::span<const std::uint8_t> lines) {
    lines_ = lines;
    hand_over(State::Work);
  }
  // Whether the lines given to start() are converted.
  bool done() const { return state_.load(std::memory_order_acquire) == State::Idle; }
  // Waits for the lines given to start(); true when they are converted and
  // the converter is at a line's start.
  bool wait() {
    wait_while(State::Work);
    return converted_;
  }
  // The bytes of the lines converted go to the streamed `out` (false: `out`
  // ran out of memory), or are dropped.
  bool move_to(BodyWriter& out) { return held_.move_held_to(out); }
  void drop() { held_.drop_held(); }
  // The held `out` sets aside the room for the bytes of the lines converted
  // (false: `out` ran out of memory, and they are dropped); they are copied
  // there by the next start() or by settle().
  bool set_aside_in(BodyWriter& out) {
    if (out.set_aside(held_.held_size(), places_)) return true;
    held_.drop_held();
    return false;
  }
  // Returns once every byte set aside is copied.
  void settle() {
    wait_while(State::Work);
    if (places_.empty()) return;
    lines_ = {};
    hand_over(State::Work);
    wait_while(State::Work);
  }

 private:
  enum class State : std::uint8_t { Idle, Work, Stop };

  void hand_over(State s) {
    state_.store(s, std::memory_order_release);
    state_.notify_one();
  }
  State wait_while(State s) {
    watch_awhile([&] { return state_.load(std::memory_order_acquire) != s; });
    State now;
    while ((now = state_.load(std::memory_order_acquire)) == s) state_.wait(s, std::memory_order_acquire);
    return now;
  }

  void run() {
    while (wait_while(State::Idle) == State::Work) {
      if (!places_.empty()) {
        held_.move_held_into(places_);
        places_.clear();
      }
      if (!lines_.empty()) {
        converted_ = converter_->feed(lines_, held_) && converter_->at_line_start();
        if (!converted_) converter_.emplace(kanji_code_, filter_mode_, err_);
      }
      hand_over(State::Idle);
    }
  }

  int kanji_code_;
  int filter_mode_;
  std::FILE* err_;
  std::optional<BodyConverter> converter_;
  BodyWriter held_;
  // What the threads hand each other, on a cache line of its own: the side
  // that waits reads it again and again, which would slow the other's
  // writes to anything beside it.
  alignas(64) std::span<const std::uint8_t> lines_;
  // Where the lines converted last go in a held body, once set aside.
  std::vector<std::span<std::uint8_t>> places_;
  bool converted_ = false;
  std::atomic<State> state_{State::Idle};
  alignas(64) std::thread thread_;
};

PrintJob::PrintJob(JobSettings& settings, PrinterOut& out, std::string_view program_name,
                   std::FILE* err)
    : settings_(settings),
      out_(out),
      program_name_(program_name),
      err_(err),
      mode_(body_mode(settings.copies)),
      body_(mode_, &out, err),
      converter_(settings.kanji_code, settings.filter_mode, err) {}

void PrintJob::start() { write_prologue(settings_, out_); }

bool PrintJob::stop() {
  stopped_ = true;
  return false;
}

// The body keeps the lines completed before memory ran out; the copies and
// the job end are made of them.
bool PrintJob::ran_out_of_memory() {
  out_of_memory_ = true;
  if (helper_ != nullptr) helper_->settle();  // what it copies lies before the line's end
  body_.back_to_line();
  return stop();
}

// The set-up sequence goes out as the text begins, so that an output that
// takes nothing is found before a held body is read to its end; a read
// that fails at once is still found first.
bool PrintJob::begin_body() {
  if (text_began_) return true;
  text_began_ = true;
  out_.flush();
  if (out_.failed()) return stop();
  if (!body_.start()) {
    out_of_memory_ = true;  // the text is left unread; each copy is its form feed
    return stop();
  }
  return true;
}

PrintJob::~PrintJob() = default;

bool PrintJob::feed(std::span<const std::uint8_t> text) {
  if (stopped_ || !begin_body()) return false;
  for (;;) {
    const std::span<const std::uint8_t> piece = text.first(std::min(text.size(), kPiece));
    if (!convert(piece)) return ran_out_of_memory();
    if (out_.failed()) return stop();
    text = text.subspan(piece.size());
    if (text.empty()) return true;
  }
}

// Converts a piece of text, its middle lines on the helper's thread when it
// is large enough. False when memory ran out.
bool PrintJob::convert(std::span<const std::uint8_t> piece) {
  if (piece.size() < kLeastSplit) return converter_.feed(piece, body_);
  if (!helper_tried_) {
    helper_tried_ = true;
    try {
      if (mode_ == BodyWriter::Mode::Hold || (mode_ == BodyWriter::Mode::Stream && !writes_to_pipe(out_)))
        helper_ = std::make_unique<Helper>(settings_.kanji_code, settings_.filter_mode, err_);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }
  const std::uint8_t* const begin = piece.data();
  const std::size_t before = piece.size() / kShares * own_shares_;
  const void* first = std::memchr(begin + before, kLineFeed, piece.size() - before);
  const void* last = memrchr(begin, kLineFeed, piece.size());
  if (helper_ == nullptr || first == nullptr || first == last) return converter_.feed(piece, body_);
  const auto middle = static_cast<std::size_t>(static_cast<const std::uint8_t*>(first) - begin) + 1;
  const auto end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(last) - begin) + 1;
  const std::span<const std::uint8_t> lines = piece.subspan(middle, end - middle);
  helper_->start(lines);
  bool fed = converter_.feed(piece.first(middle), body_);
  const bool joined = converter_.at_line_start();
  // The side that finishes first takes a share more of the next piece.
  if (helper_->done()) {
    if (own_shares_ > kShares / 4) --own_shares_;
  } else if (own_shares_ < kShares * 3 / 4) {
    ++own_shares_;
  }
  if (helper_->wait() && joined && fed) {
    fed = mode_ == BodyWriter::Mode::Hold ? helper_->set_aside_in(body_) : helper_->move_to(body_);
  } else {
    helper_->drop();
    fed = fed && converter_.feed(lines, body_);
  }
  return fed && converter_.feed(piece.subspan(end), body_);
}

bool PrintJob::feed_commands(std::span<const std::uint8_t> commands) {
  if (stopped_ || !begin_body()) return false;
  if (!body_.append(commands)) return ran_out_of_memory();
  return out_.failed() ? stop() : true;
}

// A copy that is nothing (an empty body without its form feed) is not
// repeated: a huge copy count then costs no time. After a failed write no
// copy is made.
void PrintJob::write_copies() {
  body_.flush();  // a streamed copy went out as it was converted
  const bool copies_write = !body_.empty() || settings_.new_page == 0;
  for (std::int32_t copy = 0; copies_write && copy < settings_.copies && !out_.failed(); ++copy) {
    if (mode_ == BodyWriter::Mode::Hold) body_.write_held(out_);
    if (settings_.new_page == 0) out_.write(kFormFeed);
  }
}

void PrintJob::write_epilogue() { out_.write(kReset); }

int PrintJob::finish(int read_error) {
  if (!stopped_ && text_began_ && !converter_.finish(body_)) ran_out_of_memory();
  if (helper_ != nullptr) helper_->settle();
  write_copies();
  write_epilogue();
  const int write_error = out_.close();

  int status = out_of_memory_ ? 1 : 0;
  if (read_error != 0) {
    report(err_, program_name_, std::strerror(read_error));
    status = status_of(read_error);
  }
  if (write_error != 0) {
    report(err_, program_name_, std::strerror(write_error));
    status = status_of(write_error);
  }
  return status;
}

int print_bytes(JobSettings& settings, std::span<const std::uint8_t> text, PrinterOut& out,
                std::string_view program_name, std::FILE* err) {
  PrintJob job(settings, out, program_name, err);
  job.start();
  if (!text.empty()) job.feed(text);
  return job.finish();
}

int print_stream(JobSettings& settings, std::FILE* in, PrinterOut& out,
                 std::string_view program_name, std::FILE* err) {
  PrintJob job(settings, out, program_name, err);
  job.start();
  const int read_error = read_blocks(in, [&job](std::span<const std::uint8_t> block) { return job.feed(block); });
  return job.finish(read_error);
}

std::string_view program_name_of(int argc, char* const* argv) {
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) return {};
  const std::string_view name = argv[0];
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

int run_job(int argc, char* const* argv, JobStreams streams) {
  const std::string_view program_name = program_name_of(argc, argv);
  JobSettings settings;
  if (!parse_options(argc, argv, settings)) {
    print_usage(program_name, streams.err);
    return 0;
  }
  return run_settings(settings, program_name, streams);
}

int run_settings(JobSettings& settings, std::string_view program_name, JobStreams streams) {
  // The input is opened first, so that a missing input leaves the output
  // untouched; an output that is the input file is refused before it is
  // opened, which would empty it.
  std::FILE* in = streams.in;
  File in_file;
  if (settings.in_path != nullptr) {
    in_file.reset(std::fopen(settings.in_path, "r"));
    if (!in_file || is_directory(in_file.get())) {
      report_open_failure(streams.err, settings.in_path);
      return 1;
    }
    in = in_file.get();
  }
  if (settings.out_path == nullptr) {
    if (fd_is_input_file(in, streams.out.fd())) {
      report_same_file(streams.err, program_name, nullptr);
      return 1;
    }
    return print_stream(settings, in, streams.out, program_name, streams.err);
  }
  if (path_is_input_file(in, settings.out_path)) {
    report_same_file(streams.err, program_name, settings.out_path);
    return 1;
  }
  const int fd = open(settings.out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    report_open_failure(streams.err, settings.out_path);
    return 1;
  }
  PrinterOut out(fd, true);
  return print_stream(settings, in, out, program_name, streams.err);
}

void run_filter(int argc, char** argv) {
  int status = 0;
  {
    PrinterOut out(STDOUT_FILENO);
    status = run_job(argc, argv, {stdin, out, stderr});
  }
  std::exit(status);
}

}  // namespace kanaprint
