// SPDX-License-Identifier: Apache-2.0
// The text job: the converter's EUC-JP text printed as kanaprint prints
// EUC-JP text, the set-up sequence first, each copy followed by its form
// feed, the printer reset last. The set-up sequence is also written into
// memory once, so that the page model starts from the bytes the printer
// gets.
#include "text/text_job.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/file.h"
#include "base/truncate.h"
#include "driver/job.h"
#include "setup/paper.h"
#include "setup/prologue.h"

namespace kanaprint::text {
namespace {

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

namespace {

TextConverter::Settings converter_settings(const TextSettings& text, std::span<const std::uint8_t> prologue) {
  TextConverter::Settings s;
  s.encoding = text.encoding;
  s.pages = text.pages;
  s.paper = paper_of(text.paper);
  s.prologue = prologue;
  s.missing = text.missing;
  s.whole_runs = text.whole_runs;
  return s;
}

}  // namespace

TextJob::TextJob(const TextSettings& settings, PrinterOut& out, PageDone page_done, const char* program_name,
                 const char* prefix, std::FILE* err)
    : printer_(std::make_unique<Printer>(settings, out, std::move(page_done), program_name, prefix, err)),
      prologue_(prologue_of(printer_->settings())),
      converter_(converter_settings(settings, prologue_), *printer_) {}

TextJob::~TextJob() = default;

bool TextJob::feed(std::span<const std::uint8_t> bytes) { return converter_.feed(bytes); }

int TextJob::finish(int read_error) {
  converter_.finish();
  const int status = printer_->finish(read_error);
  return refused() ? 1 : status;
}

}  // namespace kanaprint::text
