// SPDX-License-Identifier: Apache-2.0
// Text jobs: the job's text, in the encoding it names or the one detected,
// printed in the printer's kanji mode by the text library, with the job's
// media, copies, page ranges and vendor options; the characters the printer
// lacks drawn from the font as user-defined kanji unless the job says no.
#include "app/text_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/device_out.h"
#include "app/drivers.h"
#include "app/jobs.h"
#include "base/file.h"
#include "setup/paper.h"
#include "text/encoding.h"

namespace kanaprint::app {
namespace {

constexpr char kProgramName[] = "kanaprint-app";

const char* vendor(const pappl_pr_options_t& options, const char* name) {
  return cupsGetOption(name, options.num_vendor, options.vendor);
}

// The paper of the job's media: the row of the paper table of that size,
// else the size itself as kanaprint's width-x-height text in inches.
const char* paper_of(const pappl_media_col_t& media, std::string& text) {
  for (const PaperSize& paper : paper_table()) {
    const long width = std::lround(paper.width * 2540), length = std::lround(paper.height * 2540);
    if (std::labs(width - media.size_width) <= 2 && std::labs(length - media.size_length) <= 2) return paper.symbol;
  }
  char size[64];
  std::snprintf(size, sizeof size, "%gx%g", media.size_width / 2540.0, media.size_length / 2540.0);
  text = size;
  return text.c_str();
}

}  // namespace

text::TextSettings text_settings(const pappl_pr_options_t& options, std::string& paper,
                                 std::optional<glyphs::FontCharacters>& font) {
  text::TextSettings settings;
  // PAPPL calls the filter on the job's thread and promises nothing of its
  // device functions (papplDeviceWrite buffers without a lock) on any
  // other: the device is written from that thread alone.
  settings.printer_thread = false;
  settings.paper = paper_of(options.media, paper);
  settings.copies = options.copies > 0 ? options.copies : 1;
  if (const char* code = vendor(options, kKanjiCode); code != nullptr && std::strcmp(code, "auto") != 0)
    settings.encoding = text::encoding_named(code);
  if (const char* cpi = vendor(options, kCharactersPerInch)) settings.cpi = std::atoi(cpi);
  if (const char* lpi = vendor(options, kLinesPerInch)) settings.lpi = std::atoi(lpi);
  if (const char* face = vendor(options, kKanjiTypeface)) settings.kanji_typeface = std::strcmp(face, "gothic") == 0 ? 1 : 0;
  if (const char* set = vendor(options, kSetPageLength)) settings.page_length = std::strcmp(set, "true") == 0;
  if (options.first_page > 1 || options.last_page < INT_MAX)
    settings.pages.push_back({options.first_page, options.last_page});
  if (const char* on = vendor(options, kUserDefinedKanji); on == nullptr || std::strcmp(on, "true") == 0) {
    font.emplace(settings.kanji_typeface);
    settings.missing = &*font;
  }
  return settings;
}

namespace {

struct OptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};

// The job's messages, each line logged as an error of the job.
void log_lines(pappl_job_t* job, const char* text, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    const void* lf = std::memchr(text + at, '\n', size - at);
    const std::size_t end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
    if (end > at) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%.*s", static_cast<int>(end - at), text + at);
    at = end + 1;
  }
}

}  // namespace

bool print_text_job(pappl_job_t* job, pappl_device_t* device, void*) {
  MemoryFile err;
  if (err.get() == nullptr) return false;
  const std::unique_ptr<pappl_pr_options_t, OptionsDeleter> options(papplJobCreatePrintOptions(job, 0, false));
  if (!options) return false;
  const int fd = open_document(job);
  if (fd < 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the print file: %s", std::strerror(errno));
    return false;
  }

  std::string paper;
  std::optional<glyphs::FontCharacters> font;
  const text::TextSettings settings = text_settings(*options, paper, font);
  DeviceOut out(device);
  text::TextJob text_job(
      settings, out.out(), [job](std::size_t, int copies) { papplJobSetImpressionsCompleted(job, copies); },
      kProgramName, "", err.get());
  int read_error = 0;
  std::uint8_t block[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read_error = errno;
    if (got <= 0) break;
    if (!text_job.feed({block, static_cast<std::size_t>(got)})) break;
  }
  close(fd);
  const bool ok = text_job.finish(read_error) == 0 && out.finish();
  const std::string messages = err.text();
  log_lines(job, messages.data(), messages.size());
  return ok;
}

}  // namespace kanaprint::app
