// SPDX-License-Identifier: Apache-2.0
// Raster jobs as bands between a reset at each end, and raw jobs as they
// came. A job whose device fails stops writing and ends aborted.
#include "app/jobs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "app/bit_image.h"
#include "app/device_out.h"
#include "app/drivers.h"
#include "base/bytes.h"

namespace kanaprint::app {
namespace {

// What a raster job keeps from one callback to the next.
struct RasterJob {
  explicit RasterJob(pappl_device_t* device) : out(device) {}
  DeviceOut out;
  std::optional<BandEncoder> page;
  std::size_t row_bytes = 0;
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

}  // namespace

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

bool start_raster_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  RasterJob* state = raster_job(job);
  const Carriage* carriage = find_carriage(papplPrinterGetDriverName(papplJobGetPrinter(job)));
  if (state == nullptr || carriage == nullptr) return false;
  const cups_page_header2_t& header = options->header;
  const unsigned dpi = header.HWResolution[0];
  if (header.cupsBitsPerPixel != 1 || (dpi != 180 && dpi != 360) || header.HWResolution[1] != dpi) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unsupported raster: %u bits at %ux%u dpi.", header.cupsBitsPerPixel,
                header.HWResolution[0], header.HWResolution[1]);
    return false;
  }
  PageFormat format;
  format.density = dpi == 180 ? Density::k180 : Density::k360;
  // The head covers the carriage's width; a wider raster is cut there.
  const auto head_dots = static_cast<std::size_t>(carriage->print_width * dpi / kUnitsPerInch);
  format.width = std::min<std::size_t>(header.cupsWidth, head_dots);
  format.page_length = units_of_hundredths(options->media.size_length);
  state->row_bytes = header.cupsBytesPerLine;
  state->page.emplace(format);
  state->out.write(state->page->start_page());
  return !state->out.failed() || device_failed(job);
}

bool write_raster_row(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned, const unsigned char* row) {
  RasterJob* state = raster_job(job);
  if (state == nullptr || !state->page) return false;
  if (state->out.failed()) return false;
  state->out.write(state->page->add_row({row, state->row_bytes}));
  return true;
}

bool end_raster_page(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
  RasterJob* state = raster_job(job);
  if (state == nullptr || !state->page) return false;
  state->out.write(state->page->end_page());
  state->page.reset();
  return !state->out.failed() || device_failed(job);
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
