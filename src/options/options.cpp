// SPDX-License-Identifier: Apache-2.0
// The command line: the walker over the option table, the effect of each
// option on the job's settings, and the usage text.
#include "options/options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "base/truncate.h"

namespace kanaprint {

// Stored once, marker and all; kept even though only its tail is printed.
[[gnu::used]] const char kBanner[] = "@(#)kanaprint Ver 3.0.0 Mar./24/2006";

namespace {

constexpr std::size_t kMarkerLength = 4;  // "@(#)"

// One line of the option list; `code` is the option it describes, or
// kNoOption for the heading lines.
constexpr int kNoOption = -1;
struct UsageLine {
  int code;
  std::string_view text;
};

// Fixed texts, printed as they stand (the trailing blanks belong to them).
constexpr UsageLine kUsageLines[] = {
    {kNoOption, "where options include:"},
    {kNoOption, "  argument (params)         : contents"},
    {kInput, "  -in  filename             : input filename"},
    {kOutput, "  -out filename             : output filename"},
    {kDpi, "  -r dpi                    : printer resolution"},
    {kPaperSize, "  -ps paper_symbol          : paper size"},
    {kPaperOri, "  -po 0/1                   : paper orient (PORTRATE/LANDSCAPE)"},
    {kPaperUnit, "  -pu paperunit             : paper handring unite"},
    {kMargin, "  -pm top bottom left right : paper margin"},
    {kFontKanji, "  -fk value                 : Kanji font type"},
    {kFontAlpaha, "  -fa value                 : alphabet font type"},
    {kCharset, "  -cs characterset          : character set select"},
    {kFormOri, "  -fo 0/1                   : form  orient(YOKOGAKI/TATEGAKI)"},
    {kFontSize, "  -fs width hight           : font size"},
    {kLineSpace, "  -ls linespace             : line spacing size"},
    {kKanjiCode, "  -fc 0/1/2                 : code (EUC/Shift-JIS/JIS)"},
    {kCopies, "  -cp value                 : copy number "},
    {kFmode, "  -fm mode                  : filter mode "},
    {kSpecial, "  -sp mode                  : special mode "},
    {kNewPage, "  -np 0/1                   : new page "},
    {kHelp, "  -help                     : this message"},
};
static_assert(std::size(kUsageLines) == 21);

// Whether an option line begins with "  -" and one of its option's names.
constexpr bool names_its_option(const UsageLine& line) {
  if (line.code == kNoOption) return true;
  const OptionSpec& row = kOptions[line.code];
  for (const char* name : {row.short_name, row.long_name}) {
    if (name == nullptr) continue;
    const std::string_view n = name;
    if (line.text.size() > 3 + n.size() && line.text.starts_with("  -") &&
        line.text.substr(3, n.size()) == n && line.text[3 + n.size()] == ' ')
      return true;
  }
  return false;
}

// The option list describes every row of the option table, once.
constexpr bool usage_lists_every_option() {
  for (const UsageLine& line : kUsageLines)
    if (!names_its_option(line)) return false;
  for (int code = 0; code < kOptionCount; ++code) {
    int lines = 0;
    for (const UsageLine& line : kUsageLines) lines += line.code == code ? 1 : 0;
    if (lines != 1) return false;
  }
  return true;
}
static_assert(usage_lists_every_option());

static_assert([] {
  for (const OptionSpec& row : kOptions)
    if (row.arg_count < 0 || row.arg_count > kOptionArgSlots) return false;
  return true;
}());

// The atoi reading: leading white space, a sign, decimal digits up to the
// first other character; 0 when there are none. It is taken through strtol
// (which saturates) and narrowed modulo 2^32, which is what the C library's
// atoi does, without atoi's undefined behaviour for numbers beyond int.
// errno is left as it was: a stale ERANGE must not stand in for a later
// write error.
std::int32_t integer_value(const char* word) {
  const int saved = errno;
  const long value = std::strtol(word, nullptr, 10);
  errno = saved;
  return static_cast<std::int32_t>(value);
}

// The atof reading (decimal and hexadecimal forms, inf, nan), taken through
// strtod as atof is defined: some compilers take atof for a call that
// writes no memory and would drop the restore of errno after it.
double real_value(const char* word) {
  const int saved = errno;
  const double value = std::strtod(word, nullptr);
  errno = saved;
  return value;
}

}  // namespace

int find_option(std::span<const OptionSpec> table, std::string_view name) {
  for (std::size_t i = 0; i < table.size() && table[i].long_name != nullptr; ++i) {
    const OptionSpec& row = table[i];
    if (name == row.long_name || (row.short_name != nullptr && name == row.short_name))
      return static_cast<int>(i);
  }
  return kUnknownOption;
}

int OptionWalker::next_option(int argc, char* const* argv, std::span<const OptionSpec> table) {
  if (next_word >= argc) return kNoWordsLeft;
  const char* const word = argv[next_word++];
  option_args[0] = word;
  if (word[0] != '-') return kNotAnOption;
  const int code = find_option(table, word + 1);
  if (code < 0) return kUnknownOption;
  const int count = table[static_cast<std::size_t>(code)].arg_count;
  if (count < 0 || count > kOptionArgSlots) return kUnknownOption;
  for (std::size_t slot = 0; slot < static_cast<std::size_t>(count); ++slot) {
    if (next_word >= argc) return kTooFewWords;
    option_args[slot] = argv[next_word++];
  }
  return code;
}

bool parse_options(int argc, char* const* argv, JobSettings& s) {
  OptionWalker walker;
  const auto& arg = walker.option_args;
  for (;;) {
    const int code = walker.next_option(argc, argv);
    if (code == kNoWordsLeft) return true;
    if (code < 0) continue;  // unknown options, stray words and short arguments go unremarked
    switch (static_cast<OptionCode>(code)) {
      case kDpi: s.dpi = integer_value(arg[0]); break;
      case kPaperSize: s.paper_symbol = arg[0]; break;
      case kPaperOri: s.paper_orient = integer_value(arg[0]); break;
      case kPaperUnit: s.paper_unit = integer_value(arg[0]); break;
      case kMargin:  // whole millimetres: the words are read as integers
        s.margin_top = integer_value(arg[0]);
        s.margin_bottom = integer_value(arg[1]);
        s.margin_left = integer_value(arg[2]);
        s.margin_right = integer_value(arg[3]);
        break;
      case kFontKanji: s.kanji_font = integer_value(arg[0]); break;
      case kFontAlpaha: s.alpha_font = integer_value(arg[0]); break;
      case kCharset: s.charset = integer_value(arg[0]); break;
      case kFormOri: s.form_orient = truncate_to_int(real_value(arg[0])); break;
      case kFontSize:
        s.font_width = real_value(arg[0]);
        s.font_height = real_value(arg[1]);
        // An explicit line spacing wins wherever it stands.
        if (s.line_space_set == 0) s.line_space = s.font_height * 1.5;
        break;
      case kLineSpace:
        s.line_space = real_value(arg[0]);
        s.line_space_set = 1;
        break;
      case kKanjiCode: s.kanji_code = integer_value(arg[0]); break;
      case kCopies: s.copies = integer_value(arg[0]); break;
      case kFmode: s.filter_mode = integer_value(arg[0]); break;
      case kSpecial: s.special_mode = integer_value(arg[0]); break;
      case kNewPage: s.new_page = integer_value(arg[0]); break;
      case kInput: s.in_path = arg[0]; break;
      case kOutput: s.out_path = arg[0]; break;
      case kHelp: return false;  // where it stands: later words are never looked at
      case kOptionCount: break;
    }
  }
}

void print_usage(std::string_view program_name, std::FILE* err) {
  std::fprintf(err, "%s\n", kBanner + kMarkerLength);
  std::fputs("\nusage:\n\t", err);
  if (!program_name.empty()) std::fwrite(program_name.data(), 1, program_name.size(), err);
  std::fputs(" [-options ...] std_in(data)\n\n", err);
  for (const UsageLine& line : kUsageLines) {
    std::fwrite(line.text.data(), 1, line.text.size(), err);
    std::fputc('\n', err);
  }
}

}  // namespace kanaprint
