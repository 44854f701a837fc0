// SPDX-License-Identifier: Apache-2.0
// Text put into the application's web pages: whatever a request or a
// document brought is escaped, and stays valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kanaprint::app {

// Appends `text` to `out` as HTML content or as a quoted attribute value:
// & < > " ' as character references, every byte that is not part of a
// UTF-8 character and every control character but tab and line feed as
// U+FFFD (a CR LF is kept as LF).
void append_html(std::string& out, std::string_view text);

// The same, as a new string.
std::string html(std::string_view text);

// `text` as valid UTF-8 of at most `max_bytes` bytes, for a name to show or
// to give a job: whatever is not a character, and every control character
// (tab and line feed too), as U+FFFD; cut at the last whole character that
// fits.
std::string valid_text(std::string_view text, std::size_t max_bytes);

}  // namespace kanaprint::app
