// SPDX-License-Identifier: Apache-2.0
// Picture jobs of kanaprint-app: a PNG or JPEG file placed on the page as the job's
// print-scaling and orientation say, dithered with the job's matrix and
// printed as bit images at the job's resolution. Printed jobs and previews
// make their bytes here alike.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "app/drivers.h"
#include "base/printer_out.h"

namespace kanaprint::app {

// Writes the printer bytes of the PNG or JPEG picture `file` with `options` on
// `carriage`: a reset, the page once for each copy (`page_done` told of
// each), a reset. False, with `error` set, when the picture cannot be read
// or printed; a failure of `out` is for its owner to report.
bool print_picture(const pappl_pr_options_t& options, const Carriage& carriage, std::span<const std::uint8_t> file,
                   PrinterOut& out, const std::function<void()>& page_done, std::string& error);

// PAPPL's filter from image/png and image/jpeg to the printer's own format.
bool print_picture_job(pappl_job_t* job, pappl_device_t* device, void* context);

}  // namespace kanaprint::app
