// SPDX-License-Identifier: Apache-2.0
// The command line: the option table, the walker over the words, and the
// usage text.
#pragma once

#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "base/settings.h"

namespace kanaprint {

// One row of the option table: the option word is "-" and either name; it
// takes the next `arg_count` words as its arguments.
struct OptionSpec {
  const char* long_name;   // absent (null) only in the end row
  const char* short_name;  // may be absent
  int arg_count;
};

// A row's position in kOptions is its code.
enum OptionCode : int {
  kDpi,
  kPaperSize,
  kPaperOri,
  kPaperUnit,
  kMargin,
  kFontKanji,
  kFontAlpaha,
  kCharset,
  kFormOri,
  kFontSize,
  kLineSpace,
  kKanjiCode,
  kCopies,
  kFmode,
  kSpecial,
  kNewPage,
  kInput,
  kOutput,
  kHelp,
  kOptionCount
};

// What next_option returns when it has no option to hand out.
inline constexpr int kUnknownOption = -1;  // "-" and a name no row has
inline constexpr int kNotAnOption = -2;    // a word not beginning with "-"
inline constexpr int kNoWordsLeft = -3;
inline constexpr int kTooFewWords = -4;    // the option's arguments run past the last word

inline constexpr int kOptionArgSlots = 50;

inline constexpr OptionSpec kOptions[] = {
    {"dpi", "r", 1},
    {"papersize", "ps", 1},
    {"paperori", "po", 1},
    {"paperunit", "pu", 1},
    {"margin", "pm", 4},  // top bottom left right
    {"fontkanji", "fk", 1},
    {"fontalpaha", "fa", 1},  // sic: the name this option answers to
    {"charset", "cs", 1},
    {"formori", "fo", 1},
    {"fontsize", "fs", 2},  // width height
    {"linespace", "ls", 1},
    {"kanjicode", "fc", 1},
    {"copies", "cp", 1},
    {"fmode", "fm", 1},
    {"special", "sp", 1},
    {"newpage", "np", 1},
    {"input", "in", 1},
    {"output", "out", 1},
    {"help", "h", 0},
    {nullptr, nullptr, 0},  // end of table
};
static_assert(std::size(kOptions) == kOptionCount + 1);

// The identification banner, with its "@(#)" marker in front so that
// identification tools find it in the executable.
extern const char kBanner[];

// The code of the first row of `table` (up to its end row) whose long name,
// or else whose short name, equals `name` exactly; kUnknownOption if none.
int find_option(std::span<const OptionSpec> table, std::string_view name);

// Hands out the options of one command line in turn. Word 0 (the program)
// is never looked at; the next-word index only grows.
struct OptionWalker {
  // The option word, then overwritten from slot 0 on by its arguments.
  std::array<const char*, kOptionArgSlots> option_args{};
  int next_word = 1;

  // The code of the next option, with its arguments in option_args[0..n-1],
  // or one of the four negative codes. Argument words are taken whatever
  // they look like. An option whose row asks for more words than there are
  // slots is taken as unknown.
  int next_option(int argc, char* const* argv, std::span<const OptionSpec> table = kOptions);
};

// Applies the whole command line to `settings`. Returns false when the help
// option was met: the caller then prints the usage text and ends the run.
// Nothing on the command line is an error; string settings point at the
// argv words themselves.
bool parse_options(int argc, char* const* argv, JobSettings& settings);

// Writes the banner, the usage line and the option list to `err`.
void print_usage(std::string_view program_name, std::FILE* err);

}  // namespace kanaprint
