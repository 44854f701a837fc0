// SPDX-License-Identifier: Apache-2.0
// kanaprint: a print filter from Japanese plain text to an ESC/P printer
// with the Japanese kanji command set.
#include "driver/job.h"

int main(int argc, char** argv) { kanaprint::run_filter(argc, argv); }
