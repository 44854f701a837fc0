// SPDX-License-Identifier: Apache-2.0
// Paper sizes: a symbol from the paper table, or a width-x-height text.
#pragma once

#include <span>

namespace kanaprint {

struct PaperSize {
  const char* symbol;  // nullptr ends the table
  double width;        // inches
  double height;       // inches
};

// Gives the size of a paper symbol (letter case ignored) or of a text such
// as "8.5x11" (inches, read with atof). Always yields a size: a text that is
// neither gives the A3 size.
void find_paper_size(const char* text, double& width, double& height);

// The rows of the paper table in its order, without the row that ends it.
std::span<const PaperSize> paper_table();

// Whether two paper names are equal with ASCII letters compared without
// their case, whatever the locale.
bool same_symbol(const char* a, const char* b);

}  // namespace kanaprint
