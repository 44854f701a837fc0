// SPDX-License-Identifier: Apache-2.0
// texttokanaprint: the CUPS filter from plain Japanese text to an ESC/P
// printer with the Japanese kanji command set.
#include "cups/cups_filter.h"

int main(int argc, char** argv) { kanaprint::run_texttokanaprint(argc, argv); }
