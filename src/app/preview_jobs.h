// SPDX-License-Identifier: Apache-2.0
// A printer's jobs list in the web interface, in place of PAPPL's own: the
// same columns and buttons, and a link to the pages of each job whose
// document is kept.
#pragma once

#include <pappl/pappl.h>

namespace kanaprint::app {

// The job is held or finished and its document is still kept, in a format
// whose pages the preview shows.
bool job_pages_kept(pappl_job_t* job);

// The printer's jobs page; before PAPPL adds its own, which it then leaves out.
void add_jobs_page(pappl_printer_t* printer);

}  // namespace kanaprint::app
