// Paper sizes: a symbol from the paper table, or a width-x-height text.
#pragma once

namespace kanaprint {

struct PaperSize {
  const char* symbol;  // nullptr ends the table
  double width;        // inches
  double height;       // inches
};

// Always yields a size: an unknown text gives the A3 size.
void find_paper_size(const char* text, double& width, double& height);

}  // namespace kanaprint
