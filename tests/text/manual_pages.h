// SPDX-License-Identifier: Apache-2.0
// Real Japanese text for the tests: Debian's Japanese manual pages
// (manpages-ja), as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kanaprint::text::tests {

// Every page, decompressed; none when the pages are not installed.
std::vector<std::string> manual_pages();

// Kana, kanji and the full-width forms in UTF-8 text.
std::size_t japanese_characters(const std::string& utf8);

}  // namespace kanaprint::text::tests
