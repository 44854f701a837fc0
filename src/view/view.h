// SPDX-License-Identifier: Apache-2.0
// kanaprint-view: reads a printer byte stream as the printer would, and
// writes its trace, its pages as pictures, or both.
#pragma once

#include <cstdio>

namespace kanaprint::view {

struct ViewStreams {
  std::FILE* in;
  std::FILE* out;
  std::FILE* err;
};

// Exit statuses.
inline constexpr int kViewOk = 0;
inline constexpr int kViewFailed = 1;  // input, output, fonts
inline constexpr int kViewUsage = 2;

// Runs the whole program and returns its exit status.
int run_view(int argc, char* const* argv, ViewStreams streams);

}  // namespace kanaprint::view
