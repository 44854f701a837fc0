// SPDX-License-Identifier: Apache-2.0
// A print job of text, for any program that prints text (the CUPS filter,
// the printer application): its settings in the printer's own terms, the
// text fed as it is read, the printer bytes written to the caller's stream,
// and each page told as it is done. The bytes are kanaprint's for the same
// settings wherever the text fits the printer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/printer_out.h"
#include "base/settings.h"
#include "text/encoding.h"
#include "text/text_converter.h"

namespace kanaprint::text {

struct TextSettings {
  std::optional<Encoding> encoding;  // none: told from the text
  int cpi = 10;                      // characters per inch: 10, 12 or 15
  int lpi = 6;                       // lines per inch: 6 or 8
  int kanji_typeface = 0;            // FS k: 0 Mincho, 1 Gothic
  bool page_length = false;          // ESC C from the paper's height
  const char* paper = "A4";          // a symbol of kanaprint's paper table, or WxH in inches
  double margin_left = 5.0;          // millimetres from the paper's edges
  double margin_right = 5.0;
  int copies = 1;
  std::vector<PageRange> pages;      // none: every page
  MissingCharacters* missing = nullptr;
  // Plain text placed a run at a time (text/plain.h); off, a character at
  // a time, which gives the same bytes: for tests.
  bool whole_runs = true;
  // The printer side (the conversion to printer bytes, the writes to the
  // output and the pages told done) on a thread of its own, fed by the
  // text's side through a bounded ring; off, both on the caller's thread,
  // for an output that must be written from that thread alone.
  bool printer_thread = true;
  // Threads that take the text ahead of its conversion, a chunk of about
  // `chunk` bytes at a time (TextConverter::Settings); none: as many as
  // the processors the job may run on allow, 0 on fewer than four.
  std::optional<std::size_t> workers;
  std::size_t chunk = 64 * 1024;
  // The room before each chunk that read() reads, for the end of the line
  // the chunk before ends in (TextConverter::Settings::carry).
  std::size_t carry = 4 * 1024;
};

// The paper of TextSettings::paper in 1/360 inch, from the same table and
// texts as kanaprint -ps: the paper the job's pages are laid out on.
printer::Paper paper_of(const char* symbol);

// The job's settings as kanaprint's: the line spacing exactly 1/lpi inch
// and the pitch exactly cpi, whatever the rounding of the set-up sequence.
JobSettings job_settings_of(const TextSettings& text);

class TextJob {
 public:
  // Told of each page, in order, once all its text was handed on: the
  // page's number in the order printed, and how many copies of it the job
  // prints. On one thread it is told before the text of the next page
  // begins. With TextSettings::printer_thread it is told on the printer
  // side's thread after the page's bytes went to the output, with those of
  // the text after it up to the end of the piece the printer side takes at
  // a time (about 128 KiB of text, or up to the next printer command).
  using PageDone = std::function<void(std::size_t page, int copies)>;

  // Writes to `out`, which finish() closes; with
  // TextSettings::printer_thread, `out`, `page_done` and `err` are used on
  // the printer side's thread until finish() returns. Failures are
  // reported to `err` under `program_name`, a line each, each line begun
  // with `prefix` ("ERROR: " for CUPS).
  TextJob(const TextSettings& settings, PrinterOut& out, PageDone page_done, const char* program_name,
          const char* prefix, std::FILE* err);
  ~TextJob();
  TextJob(const TextJob&) = delete;
  TextJob& operator=(const TextJob&) = delete;

  // The next bytes of the text; false when the job takes no more (the text
  // is refused, the output failed, or memory ran out).
  bool feed(std::span<const std::uint8_t> bytes);
  // The text of `in`, from where it stands to its end or until the job
  // takes no more, fed as read_blocks() reads a regular file; any other
  // stream with a descriptor (a pipe) is read through that descriptor,
  // from where it stands: the stream must hold none of its bytes in its
  // buffer. Once the encoding is told, the rest is read by a thread of its
  // own straight into the chunks that the workers take. Returns the error
  // number of a read that failed (the bytes before it fed), or 0.
  int read(std::FILE* in);
  // Ends the job, closes the output, and returns 0 when it printed, else
  // 1. `read_error` is the error number of a read that ended the text
  // early (0: none), which the caller reports. The printer side's thread
  // is joined first; an exception it met is thrown here.
  int finish(int read_error = 0);

  // The text is no text that any reading fits (see detect.h): nothing was
  // printed. Reported by finish().
  bool refused() const { return converter_.refused(); }
  std::optional<Encoding> encoding() const { return converter_.encoding(); }
  const TextCounts& counts() const { return converter_.counts(); }
  std::size_t pages() const { return converter_.pages(); }
  // read() stopped before the end of its stream, the text being past the
  // last page chosen: the rest of the stream is unread.
  bool left_unread() const { return left_unread_; }

 private:
  class Printer;
  class Relay;
  std::unique_ptr<Printer> printer_;
  std::unique_ptr<Relay> relay_;  // the printer side's thread; joined before printer_ goes
  std::vector<std::uint8_t> prologue_;
  TextConverter converter_;
  bool left_unread_ = false;
};

}  // namespace kanaprint::text
