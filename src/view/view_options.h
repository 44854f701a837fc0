// SPDX-License-Identifier: Apache-2.0
// The command line of kanaprint-view.
#pragma once

#include <cstdio>

namespace kanaprint::view {

struct ViewSettings {
  bool trace = false;
  const char* out_dir = nullptr;  // none: no pictures
  const char* paper = "A4";       // a paper symbol or a width-x-height text, as kanaprint -ps reads them
  long dpi = 180;
  bool frame = false;
  const char* mincho = nullptr;  // none: found through fontconfig
  const char* gothic = nullptr;
  long max_pages = 1000;
  const char* input = nullptr;  // none or "-": standard input
  bool help = false;
};

// Reads the command line into `settings`; on a mistake writes one message
// to `err` and returns false.
bool parse_view_options(int argc, char* const* argv, ViewSettings& settings, std::FILE* err);

// The usage text.
void print_view_usage(std::FILE* out);

}  // namespace kanaprint::view
