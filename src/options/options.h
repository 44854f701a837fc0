// The command line: the option table, the walker over the words, and the
// usage text.
#pragma once

#include <cstdio>
#include <string_view>

#include "driver/settings.h"

namespace kanaprint {

// Applies the whole command line to `settings`. Returns false when the help
// option was met: the caller then prints the usage text and ends the run.
bool parse_options(int argc, char* const* argv, JobSettings& settings);

// Writes the banner, the usage line and the option list to `err`.
void print_usage(std::string_view program_name, std::FILE* err);

}  // namespace kanaprint
