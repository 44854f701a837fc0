// SPDX-License-Identifier: Apache-2.0
// PNG and JPEG pictures printed by the application itself, for jobs and
// previews alike: read, placed on the page as the job's print-scaling and
// orientation say, and printed as a raster page at the job's resolution,
// dithered with the job's matrix.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "app/drivers.h"
#include "base/printer_out.h"

namespace kanaprint::app {

// Writes the printer bytes of the picture `file`, of `format` (image/png or
// image/jpeg), with `options` on `carriage`: a reset, the page once for
// each copy (`page_done` told of each), a reset. False, with `error` set,
// when the picture cannot be read or printed; the output's own failure is
// the output's to report.
bool print_picture(const pappl_pr_options_t& options, const Carriage& carriage, const std::string& format,
                   std::span<const std::uint8_t> file, PrinterOut& out, const std::function<void()>& page_done,
                   std::string& error);

// PAPPL's filter from image/png and image/jpeg to the printer's own format.
bool print_picture_job(pappl_job_t* job, pappl_device_t* device, void* context);

}  // namespace kanaprint::app
