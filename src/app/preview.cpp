// SPDX-License-Identifier: Apache-2.0
// The drawing runs on one thread of its own, a preview at a time, in the
// order they came; a request only queues one and looks at it later. What
// is kept is bounded in number and in bytes, the oldest dropped first.
#include "app/preview.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/drivers.h"
#include "app/picture_job.h"
#include "app/preview_raster.h"
#include "app/system.h"
#include "app/text_job.h"
#include "base/file.h"
#include "base/printer_out.h"
#include "glyphs/fonts.h"

namespace kanaprint::app {
namespace {

// Queues previews, draws them on one worker thread and keeps the results for later requests. An
// added preview goes into the kept list, where the lookups search, and into the waiting list, from
// which the worker takes it. The worker copies the limits under the mutex and lets go of it while
// the document becomes printer bytes and those become pictures. The preview's atomic state then
// publishes the results, which others may read only once it is kDone. The mutex guards both lists,
// the limits and the stop flag; the font paths are touched by the worker alone.
constexpr std::size_t kMaxWaiting = 8;
constexpr std::size_t kMaxKept = 32;
constexpr std::size_t kKeptBytes = 256 * 1024 * 1024;
constexpr std::size_t kNameBytes = 16;
constexpr char kProgramName[] = "kanaprint-app";

// getrandom may give fewer bytes than asked, so the loop goes on until all 16 are there. Each byte
// becomes two digits, the high half first: 0xA7 gives "a7", and a name has 32 digits.
std::string random_name() {
  std::uint8_t random[kNameBytes];
  std::size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = getrandom(random + got, sizeof random - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();  // no name can be made that nobody guesses
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name;
  for (const std::uint8_t b : random) {
    name.push_back(kDigits[b >> 4]);
    name.push_back(kDigits[b & 0x0F]);
  }
  return name;
}

// A sink that keeps the printer bytes, up to a bound.
struct BoundedBytes {
  std::vector<std::uint8_t>& bytes;
  std::size_t limit;
  bool full = false;
};

// Takes a block whole or not at all: with a limit of 100 and 90 bytes kept, 10 more fit and 11 are
// refused. The kept size never passes the limit this way, so the subtraction does not wrap. The
// full flag tells the caller why the job failed.
int keep_bytes(void* context, std::span<const std::uint8_t> bytes) {
  auto& sink = *static_cast<BoundedBytes*>(context);
  if (bytes.size() > sink.limit - sink.bytes.size()) {
    sink.full = true;
    return EFBIG;
  }
  sink.bytes.insert(sink.bytes.end(), bytes.begin(), bytes.end());
  return 0;
}

std::string megabytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

std::string too_large(const PreviewLimits& limits) {
  return "The printer data of this document would be larger than " + megabytes(limits.printer_bytes) +
         ", more than a preview holds.";
}

// The text job of the application, with the preview's options, into memory.
void print_text(Preview& preview, const PreviewLimits& limits) {
  std::string paper;
  std::optional<glyphs::FontCharacters> font;
  const text::TextSettings settings = text_settings(*preview.options, paper, font);
  BoundedBytes sink{preview.bytes, limits.printer_bytes};
  PrinterOut out(ByteSink{keep_bytes, &sink});  // the job closes it
  MemoryFile messages;  // the job code's messages, on standard error when they cannot be kept
  text::TextJob job(settings, out, [](std::size_t, int) {}, kProgramName, "",
                    messages.get() != nullptr ? messages.get() : stderr);
  job.feed(*preview.document);
  const int status = job.finish();
  preview.messages = messages.text();
  // Asked before the status, so that a job stopped by the bound is explained by its size and not
  // by the general message.
  if (sink.full) {
    preview.error = too_large(limits);
  } else if (status != 0) {
    preview.error = "The text cannot be printed.";
  }
}

// A picture or raster job of the application, with the preview's options,
// into memory.
void print_bit_images(Preview& preview, const PreviewLimits& limits) {
  const Carriage* carriage = find_carriage(preview.driver.c_str());
  if (carriage == nullptr) {
    preview.error = "The printer has no driver of this application.";
    return;
  }
  BoundedBytes sink{preview.bytes, limits.printer_bytes};
  PrinterOut out(ByteSink{keep_bytes, &sink});
  std::string error;
  const bool printed = document_kind(preview.format) == DocumentKind::kRaster
                           ? print_raster(*preview.options, *carriage, *preview.document, out, error)
                           : print_picture(*preview.options, *carriage, *preview.document, out, nullptr, error);
  // Closed before the flag is read, so that a block refused during the close counts too.
  out.close();
  if (sink.full) {
    preview.error = too_large(limits);
  } else if (!printed) {
    preview.error = error;
  }
}

// 1/360 inch of hundredths of a millimetre.
std::int64_t units(int hundredths) { return (std::int64_t{hundredths} * 360 + 1270) / 2540; }

// Until a preview is done only its document is counted, because the worker may still be changing
// the bytes and pictures. Seeing kDone through state() makes both readable here.
std::size_t kept_bytes(const Preview& preview) {
  std::size_t size = preview.document ? preview.document->size() : 0;
  if (preview.state() != Preview::State::kDone) return size;
  size += preview.bytes.size();
  for (const view::PagePicture& page : preview.pictures.pages) size += page.png.size();
  return size;
}

// The length is compared first, so a document shorter than the mark, even an empty one, does not
// match and is not read past its end.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

// The comparison is exact. A format not named here is kOther, for which drawing gives an error and
// the jobs list shows no link.
DocumentKind document_kind(const std::string& format) {
  if (format == "text/plain") return DocumentKind::kText;
  if (format == kEscpFormat) return DocumentKind::kEscp;
  if (format == "image/png" || format == "image/jpeg") return DocumentKind::kPicture;
  if (format == "image/pwg-raster" || format == "image/urf") return DocumentKind::kRaster;
  return DocumentKind::kOther;
}

std::string detect_format(std::span<const std::uint8_t> document) {
  // PAPPL's own checks first, as for a job whose client names no format.
  if (starts_with(document, "%PDF")) return "application/pdf";
  if (starts_with(document, "%!")) return "application/postscript";
  // Three bytes are not enough: the fourth must lie in 0xE0 to 0xEF, and the size is checked
  // before it is read.
  if (starts_with(document, "\xFF\xD8\xFF") && document.size() > 3 && document[3] >= 0xE0 && document[3] <= 0xEF)
    return "image/jpeg";
  if (starts_with(document, "\x89PNG")) return "image/png";
  if (starts_with(document, "RaS2PwgR")) return "image/pwg-raster";
  if (starts_with(document, "UNIRAST")) return "image/urf";
  return format_of_document(document.data(), document.size(), nullptr);
}

Previews& Previews::instance() {
  static Previews previews;
  return previews;
}

// The flag is set under the mutex, so the worker cannot miss it between testing its condition and
// going to sleep. A drawing under way is finished before the join returns; previews still waiting
// are not drawn.
Previews::~Previews() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// Holds from the next preview the worker takes; one being drawn keeps the copy it began with.
void Previews::set_limits(const PreviewLimits& limits) {
  const std::lock_guard lock(mutex_);
  limits_ = limits;
}

PreviewLimits Previews::limits() const {
  const std::lock_guard lock(mutex_);
  return limits_;
}

std::string Previews::add(std::shared_ptr<Preview> preview) {
  const std::lock_guard lock(mutex_);
  // The preview being drawn has left the waiting list, so eight may wait besides it.
  if (stopping_ || waiting_.size() >= kMaxWaiting) return "";
  std::string name = random_name();
  // The new entry goes to the back, so dropping from the front never takes it: the 33rd preview
  // pushes out the first.
  kept_.push_back({name, preview});
  while (kept_.size() > kMaxKept) drop_oldest();
  waiting_.push_back(std::move(preview));
  // Started once, under the mutex; the thread cannot take its first preview until this method lets
  // go of it.
  if (!worker_.joinable()) worker_ = std::thread(&Previews::run, this);
  wake_.notify_one();
  return name;
}

// The printer must match as well as the name, so a name is not found through another printer. The
// shared pointer returned keeps the preview alive even if it is dropped from the list meanwhile.
std::shared_ptr<Preview> Previews::find(const std::string& name, int printer_id) const {
  const std::lock_guard lock(mutex_);
  for (const Entry& entry : kept_)
    if (entry.name == name && entry.preview->printer_id == printer_id) return entry.preview;
  return nullptr;
}

// The creation time is compared too, so a job that bears the same number but was created at
// another time does not get this preview.
std::string Previews::find_job(int printer_id, int job_id, std::time_t created) const {
  const std::lock_guard lock(mutex_);
  for (const Entry& entry : kept_) {
    const Preview& preview = *entry.preview;
    if (preview.printer_id == printer_id && preview.job_id == job_id && preview.job_created == created)
      return entry.name;
  }
  return "";
}

// The caller holds the mutex. Only the list's share is given up; a request or the worker that
// still holds the preview can go on using it.
void Previews::drop_oldest() { kept_.pop_front(); }

void Previews::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The condition is tested before sleeping and after each wake, so a notice sent while a
    // preview was being drawn is not lost.
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    const std::shared_ptr<Preview> preview = std::move(waiting_.front());
    waiting_.pop_front();
    const PreviewLimits limits = limits_;
    preview->state_.store(Preview::State::kDrawing, std::memory_order_release);
    lock.unlock();
    draw(*preview, limits);
    // Stored after all results are written, with release order, to pair with the acquire load in
    // state(). Set earlier, it would let a request read vectors that are still growing.
    preview->state_.store(Preview::State::kDone, std::memory_order_release);
    lock.lock();
    std::size_t total = 0;
    for (const Entry& entry : kept_) total += kept_bytes(*entry.preview);
    // The oldest go until the rest fits: of 100, 90 and 80 MiB the first is dropped and 170
    // remain. The last entry stays whatever its size, so a lone large preview can still be shown.
    while (total > kKeptBytes && kept_.size() > 1) {
      total -= kept_bytes(*kept_.front().preview);
      drop_oldest();
    }
  }
}

// Works in two stages: the document becomes printer bytes, then the bytes become pictures. An
// error in the first stage ends the drawing, so the fonts are looked for only when there are bytes
// to draw.
void Previews::draw(Preview& preview, const PreviewLimits& limits) {
  switch (document_kind(preview.format)) {
    case DocumentKind::kText:
      print_text(preview, limits);
      break;
    case DocumentKind::kEscp:
      if (preview.document->size() > limits.printer_bytes) {
        preview.error = "This printer data is larger than " + megabytes(limits.printer_bytes) +
                        ", more than a preview holds.";
      } else {
        preview.bytes = *preview.document;
      }
      break;
    case DocumentKind::kPicture:
    case DocumentKind::kRaster:
      print_bit_images(preview, limits);
      break;
    case DocumentKind::kOther:
      preview.error = preview.format == "application/pdf"
                          ? "The printer takes no PDF itself: print it through a driverless CUPS queue of the "
                            "printer, which sends its pages as PWG raster, and a raster file shows them here."
                          : "The printer prints no " + preview.format + " documents.";
      break;
  }
  if (!preview.error.empty()) return;

  // A path once found serves later previews; one not found stays empty and is looked for again at
  // the next drawing, so fonts installed meanwhile are picked up.
  if (mincho_file_.empty()) mincho_file_ = glyphs::find_font_file(glyphs::kMinchoFamily);
  if (gothic_file_.empty()) gothic_file_ = glyphs::find_font_file(glyphs::kGothicFamily);
  if (mincho_file_.empty() || gothic_file_.empty()) {
    preview.error = "The fonts of the pictures are missing: install fonts-ipafont-mincho and fonts-ipafont-gothic.";
    return;
  }
  view::RasterSettings raster;
  raster.mincho_file = mincho_file_;
  raster.gothic_file = gothic_file_;
  raster.dpi = view::dots_per_inch_for(preview.bytes);
  preview.dpi = static_cast<unsigned>(raster.dpi);
  // Paper sizes are rounded to the nearest 1/360 inch: 21000 hundredths of a millimetre are 2976.4
  // units, so 2976.
  raster.paper = {units(preview.options->media.size_width), units(preview.options->media.size_length)};
  raster.max_pages = limits.pages;
  preview.pictures = view::draw_pages(preview.bytes, raster);
  if (!preview.pictures.error.empty()) preview.error = "The pages cannot be drawn: " + preview.pictures.error + ".";
}

}  // namespace kanaprint::app
