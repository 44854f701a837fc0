// SPDX-License-Identifier: Apache-2.0
// Previews of PWG and Apple raster: each page handed to the raster job's
// code (its format, reach and matrix, and RasterPage) as PAPPL hands a
// raster job's pages to the raster callbacks.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>
#include <span>
#include <string>

#include "app/drivers.h"
#include "base/printer_out.h"

namespace kanaprint::app {

// Writes the printer bytes of the raster `file` with `options` on
// `carriage`: a reset, each page from options.first_page to
// options.last_page, a reset. False, with `error` set, when a page cannot
// be read or printed; the bytes of the pages before it are written.
bool print_raster(const pappl_pr_options_t& options, const Carriage& carriage, std::span<const std::uint8_t> file,
                  PrinterOut& out, std::string& error);

}  // namespace kanaprint::app
