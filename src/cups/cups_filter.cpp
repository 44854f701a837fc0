// SPDX-License-Identifier: Apache-2.0
// The CUPS filter: options through libcups, the text read a block at a time
// (a regular file on a thread of its own) and fed to the text library's job
// as it comes, a PAGE: line for each page done, and one WARNING: line for
// what the printer could not print as it stands.
#include "cups/cups_filter.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "base/file.h"
#include "base/ring_reader.h"
#include "glyphs/font_characters.h"
#include "setup/paper_names.h"
#include "text/encoding.h"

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

constexpr Choice<int> kPitches[] = {{"10", 10}, {"12", 12}, {"15", 15}};  // characters per inch
constexpr Choice<int> kLineSpacings[] = {{"6", 6}, {"8", 8}};            // lines per inch
constexpr Choice<int> kKanjiFonts[] = {{"Mincho", 0}, {"Gothic", 1}};    // FS k n
constexpr Choice<int> kBooleans[] = {
    {"True", 1}, {"False", 0}, {"Yes", 1}, {"No", 0}, {"On", 1}, {"Off", 0},
};

// Options of CUPS's text printing that this printer cannot honour, with the
// values that ask for nothing it lacks; any other value is reported.
struct Unhonoured {
  const char* name;
  const char* fine[3];
};

constexpr Unhonoured kUnhonoured[] = {
    {"landscape", {"false", "no", "off"}},
    {"orientation-requested", {"3"}},
    {"columns", {"1"}},
    {"prettyprint", {"false", "no", "off"}},
    {"wrap", {"true", "yes", "on"}},
    {"number-up", {"1"}},
    {"sides", {"one-sided"}},
    {"mirror", {"false", "no", "off"}},
    {"page-set", {"all"}},
    {"outputorder", {"normal"}},
    {"page-top", {"0"}},
    {"page-bottom", {"0"}},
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

// The PPD at `path`, opened only when it is a regular file: a FIFO or a
// device would hang the filter or be read as a PPD.
ppd_file_t* open_ppd(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  ppd_file_t* ppd = ppdOpenFd(fd);
  close(fd);
  return ppd;
}

// The job's options and, when there is one, the PPD with them marked.
class JobOptions {
 public:
  JobOptions(const char* text, const char* ppd_path, std::FILE* err) {
    count_ = cupsParseOptions(text, 0, &options_);
    if (ppd_path == nullptr) return;
    ppd_ = open_ppd(ppd_path);
    if (ppd_ == nullptr) {
      std::fprintf(err, "WARNING: Unable to open the PPD file \"%s\"; using the job's options alone\n",
                   escaped(ppd_path).c_str());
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

void warn_value(std::FILE* err, const char* name, const char* value) {
  std::fprintf(err, "WARNING: Ignoring the unknown value \"%s\" of %s\n", escaped(value).c_str(), name);
}

// The value of option `name` from `table`: the job's word when the table
// knows it, else the PPD's marked choice. A word that the table does not
// know is reported and left out.
template <class T, std::size_t N>
const T* choice_of(const JobOptions& options, const char* name, const Choice<T> (&table)[N], std::FILE* err) {
  const char* word = options.word(name);
  const Choice<T>* c = find_choice(table, word);
  if (c == nullptr && word != nullptr) warn_value(err, name, word);
  if (c == nullptr) c = find_choice(table, options.marked(name));
  return c != nullptr ? &c->value : nullptr;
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
enum class Lean { Wider, Narrower };

// page-left and page-right, in points, as the margin in millimetres. A
// margin of a whole number of points covers a whole number of columns or
// leaves at least 1/72 of one: leaning by one part in 2^40 toward the
// column it reaches keeps a rounding error of the conversion (and of the
// set-up sequence's own arithmetic, which divides by 25.4 again) from
// losing that column.
void apply_margin(const JobOptions& options, const char* name, Lean lean, double& margin_mm, std::FILE* err) {
  const char* value = options.word(name);
  if (value == nullptr) return;
  double points = 0;
  if (!read_points(value, points)) {
    std::fprintf(err, "WARNING: Ignoring the bad value \"%s\" of %s\n", escaped(value).c_str(), name);
    return;
  }
  constexpr double kLean = 0x1p-40;
  margin_mm = points * 25.4 / 72 * (lean == Lean::Wider ? 1 + kLean : 1 - kLean);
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
void apply_paper(const JobOptions& options, text::TextSettings& s, std::FILE* err) {
  const char* size = options.word("PageSize");
  const char* symbol = size ? paper_symbol_for(size) : nullptr;
  if (size != nullptr && symbol == nullptr)
    std::fprintf(err, "WARNING: Ignoring the unknown paper size \"%s\"\n", escaped(size).c_str());
  const char* media = options.word("media");
  if (symbol == nullptr && media != nullptr) symbol = media_symbol(media);
  if (symbol == nullptr && options.marked("PageSize") != nullptr)
    symbol = paper_symbol_for(options.marked("PageSize"));
  if (symbol != nullptr) s.paper = symbol;
}

// A whole number from 1 up, all of `text`.
bool read_count(const char* text, std::size_t& n) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || errno != 0 || value < 1) return false;
  n = static_cast<std::size_t>(value);
  return *end == '\0' || *end == '-' || *end == ',';
}

// page-ranges: "1-3,5,7-" (an open end runs to the last page).
bool read_page_ranges(const char* text, std::vector<text::PageRange>& ranges) {
  for (const char* p = text;;) {
    text::PageRange r{0, 0};
    if (!read_count(p, r.first)) return false;
    p += std::strspn(p, "0123456789");
    r.last = r.first;
    if (*p == '-') {
      ++p;
      r.last = static_cast<std::size_t>(-1);
      if (*p != '\0' && *p != ',') {
        if (!read_count(p, r.last) || r.last < r.first) return false;
        p += std::strspn(p, "0123456789");
      }
    }
    ranges.push_back(r);
    if (*p == '\0') return true;
    if (*p != ',') return false;
    ++p;
  }
}

void warn_unhonoured(const JobOptions& options, std::FILE* err) {
  for (const Unhonoured& u : kUnhonoured) {
    const char* value = options.word(u.name);
    if (value == nullptr) continue;
    bool fine = false;
    for (const char* f : u.fine) fine = fine || (f != nullptr && strcasecmp(f, value) == 0);
    // A bare boolean option ("landscape") is its true value.
    if (*value == '\0') fine = false;
    if (!fine) {
      std::fprintf(err, "WARNING: The printer cannot honour %s=%s; it is ignored\n", u.name,
                   escaped(value).c_str());
    }
  }
}

// A copies count: a whole number from 1 up.
bool read_copies(const char* text, int& copies) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || value < 1 || value > INT32_MAX) return false;
  copies = static_cast<int>(value);
  return true;
}

void print_code_points(std::FILE* err, const std::array<char32_t, text::TextCounts::kExamples>& examples) {
  const char* sep = " (";
  for (const char32_t c : examples) {
    if (c == 0) break;
    std::fprintf(err, "%sU+%04X", sep, static_cast<unsigned>(c));
    sep = " ";
  }
  if (examples[0] != 0) std::fputc(')', err);
}

// One line for the whole job: what was printed other than as the printer
// holds it; with user-defined kanji, how many characters were drawn for it.
void report_counts(const text::TextCounts& c, bool gaiji, std::FILE* err) {
  if (c.downloaded == 0 && c.substituted == 0 && c.geta == 0 && c.controls == 0) return;
  std::fputs("WARNING: ", err);
  if (gaiji) {
    std::fprintf(err, "%zu characters downloaded as user-defined kanji", c.downloaded);
    print_code_points(err, c.downloaded_examples);
    std::fputs(", ", err);
  }
  std::fprintf(err, "%zu characters printed as stand-ins", c.substituted);
  print_code_points(err, c.substituted_examples);
  std::fprintf(err, ", %zu printed as the geta mark", c.geta);
  print_code_points(err, c.geta_examples);
  std::fprintf(err, ", %zu control characters left out\n", c.controls);
}

// PAGE: lines go out a batch at a time: a write for each page would cost
// more than the page itself on plain text, and a large job has tens of
// thousands. A batch is written whole (its lines are never torn) when it
// is full, when a tenth of a second has passed since the last, and at the
// end.
class PageLines {
 public:
  explicit PageLines(std::FILE* err) : err_(err) {}
  ~PageLines() { flush(); }
  PageLines(const PageLines&) = delete;
  PageLines& operator=(const PageLines&) = delete;

  void page(std::size_t number, int copies) {
    char line[64] = "PAGE: ";  // and at most 20 digits, a space, 11 characters, a line end
    char* end = std::to_chars(line + 6, line + 26, number).ptr;
    *end++ = ' ';
    end = std::to_chars(end, line + 62, copies).ptr;
    *end++ = '\n';
    batch_.append(line, end);
    if (batch_.size() >= kBatch || Clock::now() - last_ >= kEvery) flush();
  }

  void flush() {
    last_ = Clock::now();
    if (batch_.empty()) return;
    std::fwrite(batch_.data(), 1, batch_.size(), err_);
    std::fflush(err_);
    batch_.clear();
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kBatch = 4096;
  static constexpr Clock::duration kEvery = std::chrono::milliseconds(100);

  std::FILE* err_;
  std::string batch_;
  Clock::time_point last_ = Clock::now();
};

}  // namespace

std::string escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b >= 0x20 && b != 0x7F && b != '\\') {
      out.push_back(*p);
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    out += hex;
  }
  return out;
}

void apply_options(const char* options_text, const char* ppd_path, FilterJob& job, std::FILE* err) {
  const JobOptions options(options_text, ppd_path, err);
  text::TextSettings& s = job.settings;
  apply_paper(options, s, err);
  const char* code = options.word("KanjiCode");
  if (code == nullptr) code = options.marked("KanjiCode");
  if (code != nullptr && strcasecmp(code, "Auto") != 0) {
    s.encoding = text::encoding_named(code);
    if (!s.encoding) warn_value(err, "KanjiCode", code);
  }
  if (const int* cpi = choice_of(options, "cpi", kPitches, err)) s.cpi = *cpi;
  if (const int* lpi = choice_of(options, "lpi", kLineSpacings, err)) s.lpi = *lpi;
  if (const int* font = choice_of(options, "KanjiFont", kKanjiFonts, err)) s.kanji_typeface = *font;
  if (const int* on = choice_of(options, "PageLength", kBooleans, err)) s.page_length = *on != 0;
  if (const int* on = choice_of(options, "Gaiji", kBooleans, err)) job.gaiji = *on != 0;
  apply_margin(options, "page-left", Lean::Wider, s.margin_left, err);
  apply_margin(options, "page-right", Lean::Narrower, s.margin_right, err);
  if (const char* ranges = options.word("page-ranges")) {
    s.pages.clear();
    if (!read_page_ranges(ranges, s.pages)) {
      s.pages.clear();
      warn_value(err, "page-ranges", ranges);
    }
  }
  warn_unhonoured(options, err);
}

int run_cups_filter(int argc, char* const* argv, const char* ppd_path, std::FILE* in, std::FILE* out,
                    std::FILE* err) {
  if (argc != 6 && argc != 7) {
    std::fprintf(err, "Usage: %s job-id user title copies options [file]\n", kProgramName);
    return 1;
  }
  FilterJob job;
  if (!read_copies(argv[4], job.settings.copies)) {
    std::fprintf(err, "ERROR: Bad copies count \"%s\"\n", escaped(argv[4]).c_str());
    return 1;
  }
  apply_options(argv[5], ppd_path, job, err);

  File file;
  if (argc == 7) {
    file.reset(std::fopen(argv[6], "rb"));
    if (!file) {
      std::fprintf(err, "ERROR: Unable to open the print file \"%s\": %s\n", escaped(argv[6]).c_str(),
                   std::strerror(errno));
      return 1;
    }
    in = file.get();
  }

  PageLines page_lines(err);
  const auto page_done = [&page_lines](std::size_t page, int copies) { page_lines.page(page, copies); };
  std::optional<glyphs::FontCharacters> font;
  if (job.gaiji) {
    font.emplace(job.settings.kanji_typeface);
    job.settings.missing = &*font;
  }
  PrinterOut printer(fileno(out));
  text::TextJob text_job(job.settings, printer, page_done, kProgramName, "ERROR: ", err);
  const int read_error = text_job.read(in);
  if (read_error != 0)
    std::fprintf(err, "ERROR: Unable to read the print file: %s\n", std::strerror(read_error));
  const int status = text_job.finish(read_error);
  page_lines.flush();
  if (text_job.refused()) {
    std::fputs("ERROR: The print file is not text: no reading of it fits (name its encoding with KanjiCode to "
               "print it all the same)\n",
               err);
    return 1;
  }
  const std::optional<text::Encoding> encoding = text_job.encoding();
  std::fprintf(err, "INFO: Printing %s text\n", encoding ? text::encoding_name(*encoding) : "ASCII");
  if (font && !font->problem().empty()) {
    std::fprintf(err,
                 "WARNING: No user-defined kanji for the characters the printer lacks: %s (install "
                 "fonts-ipafont-mincho and fonts-ipafont-gothic)\n",
                 font->problem().c_str());
  }
  report_counts(text_job.counts(), job.gaiji, err);
  // Past the last page chosen the job takes no more of the text. The rest
  // of a pipe is still read, for nothing, once the output is closed and
  // the messages are out, so that the program writing it (a filter before
  // this one) is not cut off by a broken pipe.
  if (text_job.left_unread() && !is_regular_file(in))
    read_descriptor_blocks(fileno(in), [](std::span<const std::uint8_t>) { return true; });
  return status;
}

void run_texttokanaprint(int argc, char** argv) {
  // A reader that went away is a failed write, reported, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  std::exit(run_cups_filter(argc, argv, std::getenv("PPD"), stdin, stdout, stderr));
}

}  // namespace kanaprint

#pragma GCC diagnostic pop
