// SPDX-License-Identifier: Apache-2.0
// The program: the command line, the whole input read into memory, then the
// trace and the pictures from the same bytes.
#include "view/view.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/truncate.h"
#include "setup/paper.h"
#include "printer/page_layout.h"
#include "glyphs/fonts.h"
#include "view/page_files.h"
#include "view/page_raster.h"
#include "view/trace.h"
#include "view/view_options.h"

namespace kanaprint::view {

using namespace printer;

namespace {

constexpr const char* kProgram = "kanaprint-view";

// Reads `in` to its end; false with the error number kept when reading fails.
bool read_all(std::FILE* in, std::vector<std::uint8_t>& bytes, int& error) {
  std::uint8_t buffer[65536];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (n == sizeof buffer) continue;
    if (std::ferror(in)) {
      error = errno;
      return false;
    }
    return true;
  }
}

bool read_input(const ViewSettings& settings, std::FILE* stdin_stream, std::vector<std::uint8_t>& bytes,
                std::FILE* err) {
  const bool from_stdin = settings.input == nullptr || std::strcmp(settings.input, "-") == 0;
  const char* name = from_stdin ? "standard input" : settings.input;
  std::FILE* in = from_stdin ? stdin_stream : std::fopen(settings.input, "rb");
  if (in == nullptr) {
    std::fprintf(err, "%s: cannot open %s: %s\n", kProgram, name, std::strerror(errno));
    return false;
  }
  int error = 0;
  const bool read = read_all(in, bytes, error);
  if (!from_stdin) std::fclose(in);
  if (!read) std::fprintf(err, "%s: cannot read %s: %s\n", kProgram, name, std::strerror(error));
  return read;
}

// The paper in 1/360 inch, from the same table and texts as kanaprint -ps.
Paper paper_of(const char* text) {
  double width = 0;
  double height = 0;
  find_paper_size(text, width, height);
  return {truncate_to_int(static_cast<long double>(width) * kUnitsPerInch),
          truncate_to_int(static_cast<long double>(height) * kUnitsPerInch)};
}

// The font file given with `option`, else the one fontconfig has for `family`.
std::string font_file(const char* given, const char* family, const char* option, std::FILE* err) {
  if (given != nullptr) return given;
  std::string file = glyphs::find_font_file(family);
  if (file.empty()) {
    std::fprintf(err,
                 "%s: no font of the family %s (install fonts-ipafont-mincho and fonts-ipafont-gothic, "
                 "or give the file with --%s)\n",
                 kProgram, family, option);
  }
  return file;
}

int render(const ViewSettings& settings, const std::vector<std::uint8_t>& bytes, std::FILE* err) {
  RasterSettings raster;
  raster.dpi = static_cast<int>(settings.dpi);
  raster.paper = paper_of(settings.paper);
  raster.frame = settings.frame;
  raster.max_pages = static_cast<std::size_t>(settings.max_pages);
  raster.mincho_file = font_file(settings.mincho, glyphs::kMinchoFamily, "mincho", err);
  raster.gothic_file = font_file(settings.gothic, glyphs::kGothicFamily, "gothic", err);
  if (raster.mincho_file.empty() || raster.gothic_file.empty()) return kViewFailed;

  PageFolder folder;
  PageRaster pages(raster, folder);
  if (!pages.open()) {
    std::fprintf(err, "%s: %s\n", kProgram, pages.error().c_str());
    return kViewFailed;
  }
  if (!folder.open(settings.out_dir)) {
    std::fprintf(err, "%s: %s\n", kProgram, folder.error().c_str());
    return kViewFailed;
  }
  lay_out_pages(bytes, raster.paper, pages);
  if (!pages.error().empty()) {
    std::fprintf(err, "%s: %s\n", kProgram, pages.error().c_str());
    return kViewFailed;
  }
  // Pages of an earlier, longer run would read as part of this one.
  folder.remove_pages_after(pages.written(), err);
  if (pages.cut_short()) {
    std::fprintf(err, "%s: stopped after %zu pages (--max-pages)\n", kProgram, pages.written());
  }
  if (pages.written() == 0) std::fprintf(err, "%s: nothing is printed on any page\n", kProgram);
  return kViewOk;
}

}  // namespace

int run_view(int argc, char* const* argv, ViewStreams streams) {
  ViewSettings settings;
  if (!parse_view_options(argc, argv, settings, streams.err)) return kViewUsage;
  if (settings.help) {
    print_view_usage(streams.out);
    return kViewOk;
  }
  if (!settings.trace && settings.out_dir == nullptr) {
    std::fprintf(streams.err, "%s: nothing to do: give --trace, --out DIR or both (see --help)\n", kProgram);
    return kViewUsage;
  }
  std::vector<std::uint8_t> bytes;
  if (!read_input(settings, streams.in, bytes, streams.err)) return kViewFailed;

  int status = kViewOk;
  if (settings.trace) {
    write_trace(bytes, streams.out);
    if (std::fflush(streams.out) != 0 || std::ferror(streams.out)) {
      std::fprintf(streams.err, "%s: cannot write the trace: %s\n", kProgram, std::strerror(errno));
      status = kViewFailed;
    }
  }
  if (settings.out_dir != nullptr && status == kViewOk) status = render(settings, bytes, streams.err);
  return status;
}

}  // namespace kanaprint::view
