// SPDX-License-Identifier: Apache-2.0
// The jobs of kanaprint-app: pictures as bit-image bands, the printer's own
// ESC/P passed through, each written to the device through one output that
// keeps its first failure.
#pragma once

#include <pappl/pappl.h>

#include <cstring>
#include <optional>
#include <string>

#include "app/drivers.h"
#include "app/raster_page.h"

namespace kanaprint::app {

// The job's document opened for reading: the file PAPPL keeps for the job,
// whether it came over IPP or was handed to papplJobCreateWithFile; -1
// with errno set when it cannot be opened.
int open_document(pappl_job_t* job);

// A field of a page header as the number the file held: the header's
// enumerations may hold any number, and one outside its enumeration must
// not be read as the enumeration.
template <typename Field>
unsigned header_number(const Field& field) {
  static_assert(sizeof(Field) == sizeof(unsigned));
  unsigned number = 0;
  std::memcpy(&number, &field, sizeof number);
  return number;
}

// The rows of a raster page of `header` as the printer prints them: 1-bit
// black when `one_bit`, else 8-bit grey or ink; nullopt, with `why`, for rows
// the printer cannot print.
std::optional<RasterFormat> raster_format_of(const cups_page_header2_t& header, bool one_bit, std::string& why);

// The job's dither matrix: PAPPL's choice for the job's quality and
// content, or a plain threshold for bi-level output.
DitherMatrix dither_of(const pappl_pr_options_t& options);

// Where the job's pages are printed on `carriage`.
PaperReach paper_reach(const pappl_pr_options_t& options, const Carriage& carriage);

// printfile_cb: a job in the printer's own format, byte for byte.
bool print_raw_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

// The raster callbacks: PAPPL's 1-bit rows of each page, as bands.
bool start_raster_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool start_raster_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool write_raster_row(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                      const unsigned char* row);
bool end_raster_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool end_raster_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

}  // namespace kanaprint::app
