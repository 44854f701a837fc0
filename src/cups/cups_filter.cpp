// SPDX-License-Identifier: Apache-2.0
// The CUPS filter: options through libcups, the text read whole (detection
// needs all of it), brought to EUC-JP, and handed to the job as bytes. The
// job's own messages reach CUPS as "ERROR: ..." lines through a stream that
// puts the prefix on each line.
#include "cups/cups_filter.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <signal.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "body/body_writer.h"
#include "cups/text_code.h"
#include "cups/to_euc.h"
#include "driver/job.h"
#include "setup/paper_names.h"

// The PPD functions are marked deprecated in favour of the IPP ones, but
// they are how a filter reads its PPD's defaults and marks the job's
// options: the notice is silenced for this file alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kanaprint {
namespace {

constexpr char kProgramName[] = "texttokanaprint";

template <class T>
struct Choice {
  const char* name;  // the PPD's choice; compared without regard to case
  T value;
};

constexpr Choice<KanjiChoice> kKanjiCodes[] = {
    {"Auto", KanjiChoice::Auto},    {"UTF8", KanjiChoice::Utf8}, {"EUC", KanjiChoice::EucJp},
    {"SJIS", KanjiChoice::ShiftJis}, {"JIS", KanjiChoice::Jis},
};

// Characters per inch, as the character width in points that selects that
// pitch (72 / cpi).
constexpr Choice<double> kPitches[] = {{"10", 7.2}, {"12", 6.0}, {"15", 4.8}};

// Lines per inch, as the line spacing in points (72 / lpi).
constexpr Choice<double> kLineSpacings[] = {{"6", 12.0}, {"8", 9.0}};

// Kanji typefaces, as the printer numbers them (FS k n).
constexpr Choice<std::int32_t> kKanjiFonts[] = {{"Mincho", 0}, {"Gothic", 1}};

constexpr Choice<std::int32_t> kPageLength[] = {
    {"True", 1}, {"False", 0}, {"Yes", 1}, {"No", 0}, {"On", 1}, {"Off", 0},
};

template <class T, std::size_t N>
const Choice<T>* find_choice(const Choice<T> (&table)[N], const char* name) {
  if (name == nullptr) return nullptr;
  for (const Choice<T>& c : table)
    if (strcasecmp(c.name, name) == 0) return &c;
  return nullptr;
}

// The paper symbol for a PageSize choice, a paper symbol itself, or a
// media name that CUPS knows (iso_a4_210x297mm, na_letter_8.5x11in, a4).
const char* paper_symbol_for(const char* name) {
  const char* symbol = paper_symbol_named(name);
  if (symbol != nullptr || name == nullptr) return symbol;
  const pwg_media_t* media = pwgMediaForPWG(name);
  if (media == nullptr) media = pwgMediaForLegacy(name);
  if (media == nullptr || media->ppd == nullptr) return nullptr;
  return paper_symbol_of_choice(media->ppd);
}

// The job's options and, when there is one, the PPD with them marked.
class JobOptions {
 public:
  JobOptions(const char* text, const char* ppd_path, std::FILE* err) {
    count_ = cupsParseOptions(text, 0, &options_);
    if (ppd_path == nullptr) return;
    ppd_ = ppdOpenFile(ppd_path);
    if (ppd_ == nullptr) {
      std::fprintf(err, "WARNING: Unable to open the PPD file \"%s\"; using the job's options alone\n",
                   ppd_path);
      return;
    }
    ppdMarkDefaults(ppd_);
    cupsMarkOptions(ppd_, count_, options_);
  }
  ~JobOptions() {
    if (ppd_ != nullptr) ppdClose(ppd_);
    cupsFreeOptions(count_, options_);
  }
  JobOptions(const JobOptions&) = delete;
  JobOptions& operator=(const JobOptions&) = delete;

  // The job's own word for an option; null when it gives none.
  const char* word(const char* name) const { return cupsGetOption(name, count_, options_); }
  // The PPD's choice for an option, marked from the job's options or its
  // default; null without a PPD or when the PPD lacks the option.
  const char* marked(const char* name) const {
    if (ppd_ == nullptr) return nullptr;
    const ppd_choice_t* choice = ppdFindMarkedChoice(ppd_, name);
    return choice ? choice->choice : nullptr;
  }

 private:
  int count_ = 0;
  cups_option_t* options_ = nullptr;
  ppd_file_t* ppd_ = nullptr;
};

// The value of option `name` from `table`, handed to `apply`: the job's word
// when the table knows it, else the PPD's marked choice. A word that the
// table does not know is reported and left out.
template <class T, std::size_t N, class Apply>
void apply_choice(const JobOptions& options, const char* name, const Choice<T> (&table)[N],
                  std::FILE* err, Apply apply) {
  const char* word = options.word(name);
  const Choice<T>* c = find_choice(table, word);
  if (c == nullptr && word != nullptr)
    std::fprintf(err, "WARNING: Ignoring the unknown value \"%s\" of %s\n", word, name);
  if (c == nullptr) c = find_choice(table, options.marked(name));
  if (c != nullptr) apply(c->value);
}

// A length in points for page-left and the like: a plain number from 0 to
// 7200 (100 inches).
bool read_points(const char* text, double& points) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (*end != '\0' || errno != 0 || !std::isfinite(value) || value < 0 || value > 7200) return false;
  points = value;
  return true;
}

// Which way a margin's conversion leans: the left margin a hair wider, the
// right one a hair narrower.
enum class Lean { Wider, Narrower, None };

// page-left and the like, in points, as the margin in millimetres. A margin
// of a whole number of points covers a whole number of columns or leaves at
// least 1/72 of one: leaning by one part in 2^40 toward the column it reaches
// keeps a rounding error of the conversion (and of the set-up sequence's own
// arithmetic, which divides by 25.4 again) from losing that column.
void apply_margin(const JobOptions& options, const char* name, Lean lean, double& margin_mm,
                  std::FILE* err) {
  const char* value = options.word(name);
  if (value == nullptr) return;
  double points = 0;
  if (!read_points(value, points)) {
    std::fprintf(err, "WARNING: Ignoring the bad value \"%s\" of %s\n", value, name);
    return;
  }
  constexpr double kLean = 0x1p-40;
  const double factor = lean == Lean::Wider ? 1 + kLean : lean == Lean::Narrower ? 1 - kLean : 1;
  margin_mm = points * 25.4 / 72 * factor;
}

// The first size that a media word names (media=A4,Tray1 lists a size among
// other words); null when it names none.
const char* media_symbol(const char* media) {
  char word[128];
  for (const char* p = media; *p != '\0';) {
    const std::size_t n = std::strcspn(p, ",");
    if (n < sizeof word) {
      std::memcpy(word, p, n);
      word[n] = '\0';
      if (const char* symbol = paper_symbol_for(word)) return symbol;
    }
    p += n + (p[n] == ',' ? 1 : 0);
  }
  return nullptr;
}

// PageSize, else media, from the job; else the PPD's marked size.
void apply_paper(const JobOptions& options, FilterJob& job, std::FILE* err) {
  const char* size = options.word("PageSize");
  const char* symbol = size ? paper_symbol_for(size) : nullptr;
  if (size != nullptr && symbol == nullptr)
    std::fprintf(err, "WARNING: Ignoring the unknown paper size \"%s\"\n", size);
  const char* media = options.word("media");
  if (symbol == nullptr && media != nullptr) symbol = media_symbol(media);
  if (symbol == nullptr && options.marked("PageSize") != nullptr)
    symbol = paper_symbol_for(options.marked("PageSize"));
  if (symbol != nullptr) job.settings.paper_symbol = symbol;
}

// Writes each line that reaches it to the real stream as "ERROR: line";
// every write is taken as one whole message.
ssize_t write_error_lines(void* cookie, const char* data, std::size_t size) {
  auto* err = static_cast<std::FILE*>(cookie);
  for (std::size_t at = 0; at < size;) {
    const void* lf = std::memchr(data + at, '\n', size - at);
    const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
    if (end > at) {
      std::fputs("ERROR: ", err);
      std::fwrite(data + at, 1, end - at, err);
      std::fputc('\n', err);
    }
    at = end + 1;
  }
  std::fflush(err);
  return static_cast<ssize_t>(size);
}

std::FILE* open_error_lines(std::FILE* err) {
  const cookie_io_functions_t functions{nullptr, write_error_lines, nullptr, nullptr};
  std::FILE* f = fopencookie(err, "w", functions);
  if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

// Reads the whole of `in`; false on a read error (reported) or when memory
// ran out (reported by the buffer).
bool read_all(std::FILE* in, ByteBuffer& text, std::FILE* err) {
  std::uint8_t block[65536];
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, in);
    if (n != 0 && !text.append({block, n})) return false;
    if (n == sizeof block) continue;
    if (std::ferror(in)) {
      std::fprintf(err, "ERROR: Unable to read the print file: %s\n", std::strerror(errno));
      return false;
    }
    return true;
  }
}

// A copies count: a whole number from 1 up.
bool read_copies(const char* text, std::int32_t& copies) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || value < 1 || value > INT32_MAX) return false;
  copies = static_cast<std::int32_t>(value);
  return true;
}

TextCode text_code_of(KanjiChoice choice, std::span<const std::uint8_t> text) {
  switch (choice) {
    case KanjiChoice::Utf8: return TextCode::Utf8;
    case KanjiChoice::EucJp: return TextCode::EucJp;
    case KanjiChoice::ShiftJis: return TextCode::ShiftJis;
    case KanjiChoice::Jis: return TextCode::Jis;
    case KanjiChoice::Auto: break;
  }
  return detect_text_code(text);
}

// The text as EUC-JP into `euc`; false on a failure (reported). ASCII and
// EUC-JP are copied, though the filter prints them as they are.
bool to_euc(TextCode code, std::span<const std::uint8_t> text, ByteBuffer& euc, std::FILE* err) {
  switch (code) {
    case TextCode::Utf8: {
      Utf8ToEuc utf8;
      if (!utf8.ready()) {
        std::fputs("ERROR: The C library cannot convert UTF-8 to EUC-JP\n", err);
        return false;
      }
      return utf8.convert(text, euc);
    }
    case TextCode::ShiftJis: return sjis_to_euc(text, euc);
    case TextCode::Jis: return jis_to_euc(text, euc);
    case TextCode::Ascii:
    case TextCode::EucJp: break;
  }
  return euc.append(text);
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

void apply_options(const char* options_text, const char* ppd_path, FilterJob& job, std::FILE* err) {
  const JobOptions options(options_text, ppd_path, err);
  JobSettings& s = job.settings;
  apply_paper(options, job, err);
  apply_choice(options, "KanjiCode", kKanjiCodes, err, [&](KanjiChoice c) { job.kanji = c; });
  apply_choice(options, "cpi", kPitches, err, [&](double width) { s.font_width = width; });
  apply_choice(options, "lpi", kLineSpacings, err, [&](double space) {
    s.line_space = space;
    s.line_space_set = 1;
  });
  apply_choice(options, "KanjiFont", kKanjiFonts, err, [&](std::int32_t f) { s.kanji_font = f; });
  apply_choice(options, "PageLength", kPageLength, err, [&](std::int32_t on) { s.special_mode = on; });
  apply_margin(options, "page-left", Lean::Wider, s.margin_left, err);
  apply_margin(options, "page-right", Lean::Narrower, s.margin_right, err);
  apply_margin(options, "page-top", Lean::None, s.margin_top, err);
  apply_margin(options, "page-bottom", Lean::None, s.margin_bottom, err);
}

int run_cups_filter(int argc, char* const* argv, const char* ppd_path, std::FILE* in,
                    std::FILE* out, std::FILE* err) {
  if (argc != 6 && argc != 7) {
    std::fprintf(err, "Usage: %s job-id user title copies options [file]\n", kProgramName);
    return 1;
  }
  FilterJob job;
  if (!read_copies(argv[4], job.settings.copies)) {
    std::fprintf(err, "ERROR: Bad copies count \"%s\"\n", argv[4]);
    return 1;
  }
  apply_options(argv[5], ppd_path, job, err);

  const std::unique_ptr<std::FILE, FileCloser> errors(open_error_lines(err));
  std::FILE* const job_err = errors ? errors.get() : err;
  std::unique_ptr<std::FILE, FileCloser> file;
  if (argc == 7) {
    file.reset(std::fopen(argv[6], "rb"));
    if (!file) {
      std::fprintf(err, "ERROR: Unable to open the print file \"%s\": %s\n", argv[6],
                   std::strerror(errno));
      return 1;
    }
    in = file.get();
  }
  ByteBuffer text(job_err);
  if (!read_all(in, text, err)) return 1;
  file.reset();

  const TextCode code = text_code_of(job.kanji, text.bytes());
  std::fprintf(err, "INFO: Printing %s text\n", text_code_name(code));
  ByteBuffer converted(job_err);
  std::span<const std::uint8_t> euc = text.bytes();
  if (code != TextCode::Ascii && code != TextCode::EucJp) {
    if (!to_euc(code, text.bytes(), converted, err)) return 1;
    euc = converted.bytes();
  }

  job.settings.kanji_code = kEucJp;
  PrinterOut printer(fileno(out));
  return print_bytes(job.settings, euc, printer, kProgramName, job_err) == 0 ? 0 : 1;
}

void run_texttokanaprint(int argc, char** argv) {
  // A reader that went away is a failed write, reported, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  std::exit(run_cups_filter(argc, argv, std::getenv("PPD"), stdin, stdout, stderr));
}

}  // namespace kanaprint

#pragma GCC diagnostic pop
