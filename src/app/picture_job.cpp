// SPDX-License-Identifier: Apache-2.0
// A picture's page is the same for every copy: it is banded once and its
// bytes written as often as the job asks.
#include "app/picture_job.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "app/device_out.h"
#include "app/jobs.h"
#include "app/picture.h"
#include "app/raster_page.h"
#include "base/bytes.h"

namespace kanaprint::app {
namespace {

// Turns a picture file into printer bytes and sends them once for each copy. The job filter reads
// the document into memory, up to this bound, and hands it to the byte maker, which decodes the
// picture, places it and bands the whole page into one buffer before it writes anything. A picture
// that cannot be decoded or a paper without a size is therefore refused before the first byte goes
// out. The filter alone reports to the job; the byte maker only fills the error text and calls
// back after a copy.
constexpr std::size_t kMaxFileBytes = std::size_t{256} * 1024 * 1024;

Scaling scaling_of(pappl_scaling_t scaling) {
  switch (scaling) {
    case PAPPL_SCALING_AUTO_FIT:
      return Scaling::kAutoFit;
    case PAPPL_SCALING_FILL:
      return Scaling::kFill;
    case PAPPL_SCALING_FIT:
      return Scaling::kFit;
    case PAPPL_SCALING_NONE:
      return Scaling::kNone;
    default:
      return Scaling::kAuto;
  }
}

Turn turn_of(ipp_orient_t orientation) {
  switch (orientation) {
    case IPP_ORIENT_PORTRAIT:
      return Turn::kPortrait;
    case IPP_ORIENT_LANDSCAPE:
      return Turn::kLandscape;
    case IPP_ORIENT_REVERSE_LANDSCAPE:
      return Turn::kReverseLandscape;
    case IPP_ORIENT_REVERSE_PORTRAIT:
      return Turn::kReversePortrait;
    default:
      return Turn::kAuto;
  }
}

// Dots of hundredths of a millimetre at `dpi`.
std::size_t dots(int hundredths, unsigned dpi) {
  // Multiplied in 64 bits, then cut to whole dots: 21000 at 180 dpi is 3780000 / 2540, so 1488.
  // Zero or less gives 0, so that a negative margin cannot become a huge unsigned number.
  return hundredths > 0 ? static_cast<std::size_t>(std::int64_t{hundredths} * dpi / 2540) : 0;
}

void append(std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

// Lets the unique_ptr of the job's options release them on each way out of the filter.
struct OptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};

}  // namespace

bool print_picture(const pappl_pr_options_t& options, const Carriage& carriage, std::span<const std::uint8_t> file,
                   PrinterOut& out, const std::function<void()>& page_done, std::string& error) {
  GreyPicture picture;
  if (!read_picture(file, kMaxPicturePixels, picture, error)) return false;

  // A negative resolution becomes 0 first; cast as it is, -1 would turn into 4294967295.
  const auto x_dpi = static_cast<unsigned>(std::max(options.printer_resolution[0], 0));
  const auto y_dpi = static_cast<unsigned>(std::max(options.printer_resolution[1], 0));
  const RasterFormat raster{Pixels::kGrey8, dots(options.media.size_width, x_dpi), x_dpi, y_dpi};
  if (const auto why = RasterPage::unprintable(raster)) {
    error = *why;
    return false;
  }
  const pappl_media_col_t& media = options.media;
  PageArea page;
  // The same width goes into the raster, the page and the row buffer, so a row filled by the
  // placed picture is just what the banding takes.
  page.width = raster.width;
  page.height = dots(media.size_length, y_dpi);
  page.left = dots(media.left_margin, x_dpi);
  page.right = dots(media.right_margin, x_dpi);
  page.top = dots(media.top_margin, y_dpi);
  page.bottom = dots(media.bottom_margin, y_dpi);
  page.x_dpi = x_dpi;
  page.y_dpi = y_dpi;
  if (page.width == 0 || page.height == 0) {
    error = "The paper has no size.";
    return false;
  }

  const PlacedPicture placed(picture, page, scaling_of(options.print_scaling), turn_of(options.orientation_requested));
  RasterPage banded(raster, paper_reach(options, carriage), dither_of(options));
  // The page is gathered in order: the start, what the rows give from the top down, then the end.
  // Each result is copied here before the next call is made.
  std::vector<std::uint8_t> bytes;
  append(bytes, banded.start());
  std::vector<std::uint8_t> row(page.width);
  for (std::size_t y = 0; y < page.height; ++y) {
    placed.row(y, row);
    append(bytes, banded.add_row(row));
  }
  append(bytes, banded.end());

  out.write(kReset);
  // A count of 0 or less still prints one copy. A failed output stops further copies, yet the
  // result stays true, as the output's owner reports that failure.
  for (int copy = 0; copy < std::max(options.copies, 1) && !out.failed(); ++copy) {
    out.write(bytes);
    if (page_done) page_done();
  }
  out.write(kReset);
  return true;
}

bool print_picture_job(pappl_job_t* job, pappl_device_t* device, void*) {
  const std::unique_ptr<pappl_pr_options_t, OptionsDeleter> options(papplJobCreatePrintOptions(job, 1, false));
  const Carriage* carriage = find_carriage(papplPrinterGetDriverName(papplJobGetPrinter(job)));
  if (!options || carriage == nullptr) return false;
  const int fd = open_document(job);
  if (fd < 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the print file: %s", std::strerror(errno));
    return false;
  }
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> block(64 * 1024);
  int read_error = 0;
  for (;;) {
    // A read broken off by a signal is tried again; 0 is the end of the file. The error number is
    // kept in read_error, since close() may change errno before it is logged.
    const ssize_t got = read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read_error = errno;
    if (got <= 0) break;
    // Checked before the block is added, so the buffer stays within the bound; a file of exactly
    // that size is still taken.
    if (file.size() + static_cast<std::size_t>(got) > kMaxFileBytes) {
      read_error = EFBIG;
      break;
    }
    file.insert(file.end(), block.begin(), block.begin() + got);
  }
  close(fd);
  if (read_error != 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to read the print file: %s", std::strerror(read_error));
    return false;
  }
  // One page, printed once for each copy.
  papplJobSetImpressions(job, 1);
  DeviceOut out(device);
  std::string error;
  const bool printed = print_picture(
      *options, *carriage, file, out.out(), [job] { papplJobSetImpressionsCompleted(job, 1); }, error);
  if (!printed) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", error.c_str());
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
  }
  // Finished even when the picture could not be printed, so both failures can be logged; either
  // one makes the job fail.
  if (!out.finish()) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer took no more data; the job ends here.");
    return false;
  }
  return printed;
}

}  // namespace kanaprint::app
