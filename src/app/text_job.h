// SPDX-License-Identifier: Apache-2.0
// Japanese text jobs of kanaprint-app, printed in the printer's kanji mode.
#pragma once

#include <pappl/pappl.h>

namespace kanaprint::app {

// PAPPL's filter from text/plain to the printer's own format.
bool print_text_job(pappl_job_t* job, pappl_device_t* device, void* context);

}  // namespace kanaprint::app
