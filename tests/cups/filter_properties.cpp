// SPDX-License-Identifier: Apache-2.0
#include "tests/cups/filter_properties.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cups/cups_filter.h"
#include "printer/page_layout.h"
#include "printer/stream_parser.h"
#include "tests/support/in_memory.h"

namespace kanaprint::tests {
namespace {

// Runs the CUPS filter in this process on a job cut from arbitrary bytes and reports the first
// property that fails. check_cups_filter splits the data into flags, options and text, gives the
// filter streams held in memory, and then judges the status, the messages and the printed bytes in
// turn. The bytes go through the printer's parser first and are then laid out on the chosen paper,
// to compare the page count with the PAGE: lines. An empty result also covers data too short for a
// job and set-up calls that failed.
constexpr const char* kCopies[] = {"1", "2", "1", "0"};
constexpr std::string_view kPrefixes[] = {"ERROR: ", "WARNING: ", "INFO: ", "PAGE: "};

// A file in memory, with a descriptor and a path that open it.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("kanaprint-fuzz", 0)) {}
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  // The object owns its descriptor, and a copy would close it a second time.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  int fd() const { return fd_; }
  // Opening this path gives a new file offset at the start, although write_all has left the offset
  // of fd_ at the end.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  bool write_all(std::span<const std::uint8_t> bytes) const {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An empty
    // span succeeds at once.
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }
  std::vector<std::uint8_t> read_all() const {
    // The end position is the size, and pread then reads from 0 without regard to the offset. The
    // descriptor must be valid; check_cups_filter returns earlier when it is not.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(lseek(fd_, 0, SEEK_END)));
    if (pread(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) bytes.clear();
    return bytes;
  }

 private:
  int fd_;
};

// lay_out_pages returns the number of pages itself, so the sink has nothing to keep.
class CountPages final : public printer::PageSink {
 public:
  void character(const printer::PlacedCharacter&) override {}
  bool end_page(const printer::PageFrame&) override { return true; }
};

// What is wrong with the bytes as the printer reads them, or "".
std::string unreadable(std::span<const std::uint8_t> bytes) {
  printer::StreamParser parser(bytes);
  printer::Item item;
  while (parser.next(item)) {
    switch (item.kind) {
      case printer::ItemKind::kText:
      case printer::ItemKind::kKanji:
      case printer::ItemKind::kControl:
      case printer::ItemKind::kCommand:
      case printer::ItemKind::kUserKanji:
        continue;
      default:
        return "the printer cannot read the byte at " + std::to_string(item.offset);
    }
  }
  return {};
}

}  // namespace

std::string check_cups_filter(std::span<const std::uint8_t> data, const char* ppd) {
  if (data.size() < 2) return {};
  const std::uint8_t flags = data[0];
  // The length byte may promise more than there is: with 10 bytes of data and a length of 200, the
  // options get 8 bytes and the text is empty.
  const std::size_t options_size = std::min<std::size_t>(data[1], data.size() - 2);
  std::string options(reinterpret_cast<const char*>(data.data() + 2), options_size);
  // Without a NUL, find gives npos and the size stays. With one, the options end there, but the
  // text still begins after the full options_size.
  options.resize(std::min(options.size(), options.find('\0')));
  const std::span<const std::uint8_t> text = data.subspan(2 + options_size);
  const char* ppd_path = (flags & 1) != 0 ? ppd : nullptr;

  // Drawing user-defined kanji loads a font, which costs more than the
  // rest of a job: only with bit 4 are they left as the options say.
  if ((flags & 16) == 0) options.insert(0, "Gaiji=False ");
  // The shift binds before the mask, so this is bits 2 and 3. Flags 0x0E mean no PPD, a named
  // print file and index 3, the refused "0".
  std::vector<std::string> words = {"1", "user", "title", kCopies[flags >> 2 & 3], options};
  MemoryFile print_file;
  if ((flags & 2) != 0) {
    if (!print_file.write_all(text)) return {};
    words.push_back(print_file.path());
  }
  const Argv argv(words, "texttokanaprint");
  const MemoryIn in(text);
  MemoryFile out;
  MemoryStream err;
  if (out.fd() < 0 || in.get() == nullptr || err.get() == nullptr) return {};
  // fclose flushes the stream and closes only the duplicate, so out can still be read afterwards.
  // Reading before the fclose could miss buffered bytes.
  std::FILE* out_file = fdopen(dup(out.fd()), "wb");
  if (out_file == nullptr) return {};
  const int status = run_cups_filter(argv.argc(), argv.argv(), ppd_path, in.get(), out_file, err.get());
  std::fclose(out_file);
  const std::string messages = err.text();
  const std::vector<std::uint8_t> bytes = out.read_all();

  if (status != 0 && status != 1) return "the status is " + std::to_string(status);
  bool error = false;
  std::size_t pages = 0;
  for (std::size_t at = 0; at < messages.size();) {
    const std::size_t end = messages.find('\n', at);
    if (end == std::string::npos) return "a message is no whole line";
    const std::string_view line(messages.data() + at, end - at);
    at = end + 1;
    if (std::none_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [line](std::string_view p) { return line.starts_with(p); })) {
      return "a message line begins otherwise: " + std::string(line);
    }
    if (line.starts_with("ERROR: ")) error = true;
    if (line.starts_with("PAGE: ")) {
      // The last word of a PAGE: line is its copies: "PAGE: 1 3" and "PAGE: 2 3" add up to 6
      // pages.
      const std::size_t space = line.rfind(' ');
      pages += static_cast<std::size_t>(std::atoi(std::string(line.substr(space + 1)).c_str()));
    }
  }
  if ((status == 1) != error) return "the status and the ERROR: lines disagree";
  // The refusal's own line: a warning may quote an option's value, which
  // can hold any words.
  if (messages.find("ERROR: The print file is not text") != std::string::npos && !bytes.empty())
    return "a refused text printed";
  if (bytes.empty()) return pages == 0 ? "" : "pages were told of a job that printed nothing";
  if (const std::string problem = unreadable(bytes); !problem.empty()) return problem;
  // Only a job that succeeded must end with the reset. One that failed after its text began may
  // stop anywhere between items, and its pages are not compared.
  if (bytes.size() < 2 || bytes[bytes.size() - 2] != 0x1B || bytes.back() != 0x40) {
    return status == 0 ? "the job does not end with the reset" : "";
  }

  // The paper the options chose, as the filter reads them.
  FilterJob job;
  // The run above has already had its warnings checked; here only the paper is wanted, so they are
  // thrown away.
  std::FILE* quiet = std::fopen("/dev/null", "w");
  apply_options(options.c_str(), ppd_path, job, quiet);
  if (quiet != nullptr) std::fclose(quiet);
  CountPages sink;
  const std::size_t laid_out = printer::lay_out_pages(bytes, text::paper_of(job.settings.paper), sink);
  if (status == 0 && laid_out != pages) {
    return "the printer prints " + std::to_string(laid_out) + " pages, the PAGE: lines count " +
           std::to_string(pages);
  }
  return {};
}

}  // namespace kanaprint::tests
