// SPDX-License-Identifier: Apache-2.0
// The preview pages of the web interface: for each printer a page to upload
// a file or paste a text, choose the job's options, see every page the
// printer would print and then print exactly that; the pictures and the
// printer data of each preview; and a jobs list whose jobs link to their
// pages while their documents are kept.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "app/preview.h"

namespace kanaprint::app {

struct PreviewSettings {
  PreviewLimits limits;
  std::string spool_directory;  // where a job printed from the page is spooled
  int kept_documents = 10;      // documents of finished jobs each printer keeps for their pages
};

// Once, for the system, before any printer is made.
void set_up_previews(pappl_system_t* system, const PreviewSettings& settings);

// For each printer as it is made, before PAPPL adds its own pages: the
// preview pages, the jobs list, and a link to the preview page.
void add_preview_pages(pappl_printer_t* printer);

}  // namespace kanaprint::app
