// SPDX-License-Identifier: Apache-2.0
// Japanese text jobs of kanaprint-app, printed in the printer's kanji mode.
#pragma once

#include <pappl/pappl.h>

#include <optional>
#include <string>

#include "glyphs/font_characters.h"
#include "text/text_job.h"

namespace kanaprint::app {

// The text library's settings for a job's options: its media, copies, page
// range and vendor options. `paper` keeps the text of a media size the
// paper table does not name, and `font` the font that draws the characters
// the printer lacks unless the job asks for none: the settings point to
// both.
text::TextSettings text_settings(const pappl_pr_options_t& options, std::string& paper,
                                 std::optional<glyphs::FontCharacters>& font);

// PAPPL's filter from text/plain to the printer's own format.
bool print_text_job(pappl_job_t* job, pappl_device_t* device, void* context);

}  // namespace kanaprint::app
