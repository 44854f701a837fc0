// Stand-in until the option table lands: no option is recognised.
#include "options/options.h"

namespace kanaprint {

bool parse_options(int, char* const*, JobSettings&) { return true; }

void print_usage(std::string_view, std::FILE*) {}

}  // namespace kanaprint
