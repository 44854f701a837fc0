// SPDX-License-Identifier: Apache-2.0
// Raster jobs as bands between a reset at each end, and raw jobs as they
// came. A job whose device fails stops writing and ends aborted, and so
// does one whose raster document ends inside a page.
#include "app/jobs.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/device_out.h"
#include "app/drivers.h"
#include "app/raster_page.h"
#include "base/bytes.h"

namespace kanaprint::app {
namespace {

// What a raster job keeps from one callback to the next.
struct RasterJob {
  explicit RasterJob(pappl_device_t* device) : out(device) {}
  DeviceOut out;
  std::optional<RasterPage> page;
  std::size_t row_bytes = 0;  // what a row handed over holds
  bool skipped = false;       // the page is outside the job's page-ranges
};

RasterJob* raster_job(pappl_job_t* job) { return static_cast<RasterJob*>(papplJobGetData(job)); }

// Logged once, where the device first failed.
bool device_failed(pappl_job_t* job) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer took no more data; the job ends here.");
  return false;
}

std::int64_t units_of_hundredths(int hundredths_of_mm) {
  return (std::int64_t{hundredths_of_mm} * kUnitsPerInch + 1270) / 2540;
}

// The header of the page libcups read last on this thread. PAPPL 1.3 reads
// a PWG or Apple raster job's pages on the thread that calls the raster
// callbacks, each page's header just before it starts the page, but it
// hands a page over with the header it made for the job (8-bit grey of the
// job's paper and resolution) unless the page too has 8 bits a pixel. A
// 1-bit page's rows then come as they are, in a buffer as long as the
// longer of the two rows and filled past the page's own bytes with white
// of 8-bit grey, which in 1-bit black is ink: only the page's own header
// tells where its rows end.
thread_local std::optional<cups_page_header2_t> t_page_read;

// A read of that page's rows came up short: the document ends inside the
// page, or its rows are damaged. PAPPL 1.3 goes on to read the rest of the
// page's rows and drop them, then ends the page and the job as if the page
// were whole.
thread_local bool t_rows_cut = false;

bool raster_document(pappl_job_t* job) {
  const char* format = papplJobGetFormat(job);
  return std::strcmp(format, "image/pwg-raster") == 0 || std::strcmp(format, "image/urf") == 0;
}

// The header of the page being started: the page's own for a raster job.
const cups_page_header2_t& page_header(pappl_job_t* job, const pappl_pr_options_t& options) {
  return raster_document(job) && t_page_read ? *t_page_read : options.header;
}

// A raster page whose rows were cut short ends the job as a document PAPPL
// finds damaged: aborted, with document-format-error, the pages before it
// printed and the cut page printed as far as it came.
bool page_whole(pappl_job_t* job, unsigned page) {
  if (!raster_document(job) || !t_rows_cut) return true;
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR,
              "The document ends inside page %u: printed as far as it came, and the job ends here.", page);
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
  return false;
}

// Whether the job's page-ranges take page `page`: one range, as PAPPL 1.3
// takes them, or every page. PAPPL hands every page over, whatever the
// range says; the range it gives the callbacks ends at the page count of
// the first page header, which a document may give too low, and without
// page-ranges is that count: only the job's own range is read.
bool in_page_range(pappl_job_t* job, unsigned page) {
  ipp_attribute_t* ranges = papplJobGetAttribute(job, "page-ranges");
  if (ranges == nullptr || ippGetValueTag(ranges) != IPP_TAG_RANGE || ippGetCount(ranges) != 1) return true;
  int last = 0;
  const int first = ippGetRange(ranges, 0, &last);
  return page >= static_cast<unsigned>(std::max(first, 1)) && page <= static_cast<unsigned>(std::max(last, 0));
}

// The rows of a page as PAPPL hands them over; nullopt, logged, for rows
// the printer cannot print.
std::optional<RasterFormat> raster_format(pappl_job_t* job, const pappl_pr_options_t& options) {
  const cups_page_header2_t& page = page_header(job, options);
  std::string why;
  std::optional<RasterFormat> format = raster_format_of(page, page.cupsBitsPerPixel == 1, why);
  if (!format) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", why.c_str());
  return format;
}

}  // namespace

std::optional<RasterFormat> raster_format_of(const cups_page_header2_t& header, bool one_bit, std::string& why) {
  RasterFormat format;
  format.width = header.cupsWidth;
  format.x_dpi = header.HWResolution[0];
  format.y_dpi = header.HWResolution[1];
  const unsigned space = header_number(header.cupsColorSpace);
  if (one_bit) {
    format.pixels = Pixels::kBlack1;
  } else if (header.cupsBitsPerPixel == 8 && header.cupsBitsPerColor == 8 &&
             (space == CUPS_CSPACE_W || space == CUPS_CSPACE_SW)) {
    format.pixels = Pixels::kGrey8;
  } else if (header.cupsBitsPerPixel == 8 && header.cupsBitsPerColor == 8 && space == CUPS_CSPACE_K) {
    format.pixels = Pixels::kInk8;
  } else {
    why = "Unsupported raster: " + std::to_string(header.cupsBitsPerPixel) + " bits a pixel in colour space " +
          std::to_string(space) + ".";
    return std::nullopt;
  }
  if (auto unprintable = RasterPage::unprintable(format)) {
    why = std::move(*unprintable);
    return std::nullopt;
  }
  return format;
}

// The job's dither matrix: PAPPL's choice for the job's quality and
// content, or a plain threshold for bi-level output.
DitherMatrix dither_of(const pappl_pr_options_t& options) {
  DitherMatrix matrix{};
  for (std::size_t y = 0; y < 16; ++y) {
    for (std::size_t x = 0; x < 16; ++x) {
      matrix[y][x] = options.print_color_mode == PAPPL_COLOR_MODE_BI_LEVEL ? 127 : options.dither[y][x];
    }
  }
  return matrix;
}

PaperReach paper_reach(const pappl_pr_options_t& options, const Carriage& carriage) {
  PaperReach reach;
  reach.head_width = carriage.print_width;
  reach.paper_width = units_of_hundredths(options.media.size_width);
  reach.page_length = units_of_hundredths(options.media.size_length);
  return reach;
}

int open_document(pappl_job_t* job) {
  const char* path = papplJobGetFilename(job);
  if (path == nullptr) {
    errno = ENOENT;
    return -1;
  }
  return open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

bool print_raw_job(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
  const int fd = open_document(job);
  if (fd < 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the print file: %s", std::strerror(errno));
    return false;
  }
  DeviceOut out(device);
  std::uint8_t buffer[64 * 1024];
  bool read_failed = false;
  while (!out.failed() && !papplJobIsCanceled(job)) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read_failed = true;
    if (got <= 0) break;
    out.write({buffer, static_cast<std::size_t>(got)});
  }
  close(fd);
  if (read_failed) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to read the print file: %s", std::strerror(errno));
    return false;
  }
  // PAPPL counts the raw job's one impression itself.
  return out.finish() || device_failed(job);
}

bool start_raster_job(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
  auto state = std::make_unique<RasterJob>(device);
  state->out.write(kReset);
  papplJobSetData(job, state.release());
  return true;
}

// A page is printed at the resolution of its own rows, whatever the job's
// print-quality asked for, cut at the paper's edge and where the head's
// reach ends, and no longer than the paper.
bool start_raster_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned page) {
  RasterJob* state = raster_job(job);
  const Carriage* carriage = find_carriage(papplPrinterGetDriverName(papplJobGetPrinter(job)));
  if (state == nullptr || carriage == nullptr) return false;
  state->skipped = !in_page_range(job, page);
  if (state->skipped) return true;
  const std::optional<RasterFormat> format = raster_format(job, *options);
  if (!format) return false;
  state->row_bytes = format->pixels == Pixels::kBlack1 ? (format->width + 7) / 8 : format->width;
  state->page.emplace(*format, paper_reach(*options, *carriage), dither_of(*options));
  state->out.write(state->page->start());
  return !state->out.failed() || device_failed(job);
}

bool write_raster_row(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned, const unsigned char* row) {
  RasterJob* state = raster_job(job);
  if (state != nullptr && state->skipped) return true;
  if (state == nullptr || !state->page) return false;
  if (state->out.failed()) return false;
  state->out.write(state->page->add_row({row, state->row_bytes}));
  return true;
}

bool end_raster_page(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned page) {
  RasterJob* state = raster_job(job);
  if (state == nullptr) return false;
  if (!state->skipped) {
    if (!state->page) return false;
    state->out.write(state->page->end());
    state->page.reset();
    if (state->out.failed()) return device_failed(job);
  }
  return page_whole(job, page);
}

bool end_raster_job(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  std::unique_ptr<RasterJob> state(raster_job(job));
  papplJobSetData(job, nullptr);
  if (state == nullptr) return false;
  const bool failed_before = state->out.failed();
  state->out.write(kReset);
  if (!state->out.finish()) return failed_before ? false : device_failed(job);
  return true;
}

}  // namespace kanaprint::app

// libcups's own, through its symbol table, which PAPPL calls through too:
// the definition here comes first. It keeps the header it read, for a page
// whose rows are yet to be read.
unsigned cupsRasterReadHeader2(cups_raster_t* raster, cups_page_header2_t* header) {
  using Read = unsigned (*)(cups_raster_t*, cups_page_header2_t*);
  static const auto read = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "cupsRasterReadHeader2"));
  const unsigned got = read != nullptr ? read(raster, header) : 0;
  if (got != 0) {
    kanaprint::app::t_page_read = *header;
  } else {
    kanaprint::app::t_page_read.reset();
  }
  kanaprint::app::t_rows_cut = false;
  return got;
}

// libcups's own likewise. Once a read of a page's rows has come up short,
// the rest of the page is not read: over IPP the stream's end is the last
// chunk of the client's request, and a read past it waits for the client,
// which waits in turn for the answer, until one of them gives up.
unsigned cupsRasterReadPixels(cups_raster_t* raster, unsigned char* pixels, unsigned length) {
  using Read = unsigned (*)(cups_raster_t*, unsigned char*, unsigned);
  static const auto read = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "cupsRasterReadPixels"));
  if (kanaprint::app::t_rows_cut) return 0;
  const unsigned got = read != nullptr ? read(raster, pixels, length) : 0;
  if (got == 0 && length != 0) kanaprint::app::t_rows_cut = true;
  return got;
}
