// SPDX-License-Identifier: Apache-2.0
// One option table is the source of both the walk and the usage text.
// Options are --name or -short, the argument as the next word (or after
// "--name="); one word without a dash names the input.
#include "view/view_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "setup/paper_names.h"

namespace kanaprint::view {
namespace {

enum OptionCode : int {
  kTrace,
  kOut,
  kPaper,
  kDpi,
  kFrame,
  kMincho,
  kGothic,
  kMaxPages,
  kHelp,
  kOptionCount
};

struct OptionSpec {
  const char* long_name;
  const char* short_name;  // nullptr: none
  const char* argument;    // nullptr: takes none
  const char* help;
};

constexpr OptionSpec kOptions[] = {
    {"trace", "t", nullptr, "write the trace of the stream to standard output"},
    {"out", "o", "DIR", "write the pages as DIR/page-001.png, ...; DIR is made if missing, and\n"
                        "                           page files an earlier run left past the last one are removed"},
    {"papersize", "ps", "SIZE", "paper symbol (A4, B5, LT, ...), PageSize name of the PPD\n"
                                "                           (Letter, Legal, ...) or WIDTHxHEIGHT in inches; A4"},
    {"dpi", "r", "N", "resolution of the pictures, 10 to 1200; 180"},
    {"frame", "f", nullptr, "draw the margins and the page length as dotted lines"},
    {"mincho", nullptr, "FILE", "font file for Mincho; IPAMincho through fontconfig"},
    {"gothic", nullptr, "FILE", "font file for Gothic; IPAGothic through fontconfig"},
    {"max-pages", nullptr, "N", "write at most N pages; 1000"},
    {"help", "h", nullptr, "this text"},
    {nullptr, nullptr, nullptr, nullptr},  // end of table
};
static_assert(std::size(kOptions) == kOptionCount + 1);

constexpr const char* kProgram = "kanaprint-view";

int find_view_option(const char* word, const char*& inline_argument) {
  inline_argument = nullptr;
  if (word[0] != '-' || word[1] == '\0') return -1;
  if (word[1] == '-') {
    const char* name = word + 2;
    const char* equals = std::strchr(name, '=');
    const std::size_t length = equals != nullptr ? static_cast<std::size_t>(equals - name) : std::strlen(name);
    for (int code = 0; code < kOptionCount; ++code) {
      const char* long_name = kOptions[code].long_name;
      if (std::strlen(long_name) == length && std::strncmp(long_name, name, length) == 0) {
        if (equals != nullptr) inline_argument = equals + 1;
        return code;
      }
    }
    return -1;
  }
  for (int code = 0; code < kOptionCount; ++code) {
    const char* short_name = kOptions[code].short_name;
    if (short_name != nullptr && std::strcmp(short_name, word + 1) == 0) return code;
  }
  return -1;
}

// A whole word of decimal digits within [low, high].
bool read_number(const char* word, long low, long high, long& value) {
  if (word[0] < '0' || word[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtol(word, &end, 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// A positive decimal number of inches, from `text` up to `end`: digits with
// at most one point among or after them.
bool is_inches(const char* text, const char* end) {
  bool point = false;
  bool nonzero = false;
  if (text == end || *text < '0' || *text > '9') return false;
  for (const char* c = text; c != end; ++c) {
    if (*c == '.' && !point) {
      point = true;
    } else if (*c >= '0' && *c <= '9') {
      nonzero = nonzero || *c != '0';
    } else {
      return false;
    }
  }
  return nonzero;
}

// The paper as kanaprint's paper lookup reads it: the table's symbol for a
// symbol or a PPD name, or the text itself when it is WIDTHxHEIGHT; nullptr
// for anything else, which kanaprint would quietly take as A3.
const char* paper_text(const char* word) {
  const char* symbol = paper_symbol_named(word);
  if (symbol != nullptr) return symbol;
  const char* x = std::strchr(word, 'x');
  if (x == nullptr || !is_inches(word, x) || !is_inches(x + 1, x + std::strlen(x))) return nullptr;
  return word;
}

}  // namespace

bool parse_view_options(int argc, char* const* argv, ViewSettings& settings, std::FILE* err) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (options_end || word[0] != '-' || std::strcmp(word, "-") == 0) {
      if (settings.input != nullptr) {
        std::fprintf(err, "%s: one input at most (%s and %s)\n", kProgram, settings.input, word);
        return false;
      }
      settings.input = word;
      continue;
    }
    if (std::strcmp(word, "--") == 0) {
      options_end = true;
      continue;
    }
    const char* argument = nullptr;
    const int code = find_view_option(word, argument);
    if (code < 0) {
      std::fprintf(err, "%s: unknown option %s (see --help)\n", kProgram, word);
      return false;
    }
    const OptionSpec& row = kOptions[code];
    if (row.argument == nullptr && argument != nullptr) {
      std::fprintf(err, "%s: --%s takes no argument\n", kProgram, row.long_name);
      return false;
    }
    if (row.argument != nullptr && argument == nullptr) {
      if (i + 1 >= argc) {
        std::fprintf(err, "%s: --%s needs %s\n", kProgram, row.long_name, row.argument);
        return false;
      }
      argument = argv[++i];
    }
    switch (code) {
      case kTrace:
        settings.trace = true;
        break;
      case kOut:
        settings.out_dir = argument;
        break;
      case kPaper:
        settings.paper = paper_text(argument);
        if (settings.paper == nullptr) {
          std::fprintf(err,
                       "%s: --papersize wants a paper symbol (A4, B5, LT, ...), a PageSize name of the PPD "
                       "(Letter, Legal, ...) or WIDTHxHEIGHT in inches, not %s\n",
                       kProgram, argument);
          return false;
        }
        break;
      case kDpi:
        if (!read_number(argument, 10, 1200, settings.dpi)) {
          std::fprintf(err, "%s: --dpi wants a whole number from 10 to 1200, not %s\n", kProgram, argument);
          return false;
        }
        break;
      case kFrame:
        settings.frame = true;
        break;
      case kMincho:
        settings.mincho = argument;
        break;
      case kGothic:
        settings.gothic = argument;
        break;
      case kMaxPages:
        if (!read_number(argument, 1, 1000000, settings.max_pages)) {
          std::fprintf(err, "%s: --max-pages wants a whole number from 1 to 1000000, not %s\n", kProgram,
                       argument);
          return false;
        }
        break;
      case kHelp:
        settings.help = true;
        break;
      default:
        break;
    }
  }
  return true;
}

void print_view_usage(std::FILE* out) {
  std::fprintf(out,
               "usage: %s [options] [FILE]\n"
               "Reads a printer byte stream (FILE, or standard input) as the printer would.\n\n",
               kProgram);
  for (const OptionSpec* row = kOptions; row->long_name != nullptr; ++row) {
    char names[48];
    std::snprintf(names, sizeof names, "%s%s%s--%s%s%s", row->short_name != nullptr ? "-" : "",
                  row->short_name != nullptr ? row->short_name : "", row->short_name != nullptr ? ", " : "",
                  row->long_name, row->argument != nullptr ? " " : "",
                  row->argument != nullptr ? row->argument : "");
    std::fprintf(out, "  %-24s %s\n", names, row->help);
  }
}

}  // namespace kanaprint::view
