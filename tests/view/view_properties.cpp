// SPDX-License-Identifier: Apache-2.0
// The properties of the stream reader: every byte belongs to exactly one
// item and none is passed over; the trace has one line per item, begins
// each with its offset and is valid UTF-8; the layout ends at most one page
// per byte (plus the last), places each character and bit image inside the
// paper's reach and the page it is on, and gives the same pages every time.
#include "tests/view/view_properties.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "printer/page_layout.h"
#include "printer/stream_parser.h"
#include "tests/support/in_memory.h"
#include "view/trace.h"

namespace kanaprint::view::tests {

using namespace printer;

namespace {

constexpr Paper kA4 = {2976, 4209};  // 1/360 inch
// Reach of the layout: the right margin goes to column 255 at 10 cpi, a
// page is at most 22 inches and a line spacing at most 255/60 inch.
constexpr std::int64_t kMaxX = 255 * 36;
constexpr std::int64_t kMaxBaseline = 22 * 360 + 255 * 6;

struct Record {
  std::vector<PlacedCharacter> characters;
  std::vector<GraphicsPlacement> images;
  std::vector<PageFrame> frames;
};

class RecordingSink final : public PageSink {
 public:
  void character(const PlacedCharacter& placed) override { record.characters.push_back(placed); }
  void image(const PlacedImage& placed) override { record.images.push_back(placed.at); }
  bool end_page(const PageFrame& frame) override {
    record.frames.push_back(frame);
    return true;
  }
  Record record;
};

// Lead bytes and continuation bytes in their places (enough to catch a
// character cut or a byte passed through undecoded).
bool valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    if (b < 0x80) {
      extra = 0;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string trace_of(std::span<const std::uint8_t> bytes) {
  kanaprint::tests::MemoryStream out;
  write_trace(bytes, out.get());
  return out.text();
}

bool same(const Record& a, const Record& b) {
  if (a.characters.size() != b.characters.size() || a.images.size() != b.images.size() ||
      a.frames.size() != b.frames.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.images.size(); ++i) {
    const GraphicsPlacement& p = a.images[i];
    const GraphicsPlacement& q = b.images[i];
    if (p.x != q.x || p.top != q.top || p.right != q.right) return false;
  }
  for (std::size_t i = 0; i < a.characters.size(); ++i) {
    const PlacedCharacter& p = a.characters[i];
    const PlacedCharacter& q = b.characters[i];
    if (p.x != q.x || p.baseline != q.baseline || p.width != q.width || p.character != q.character ||
        p.face != q.face) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string check_stream(std::span<const std::uint8_t> bytes) {
  StreamParser parser(bytes);
  Item item;
  std::vector<std::size_t> offsets;
  std::size_t expected = 0;
  while (parser.next(item)) {
    if (item.offset != expected || item.length == 0) return "an item does not start where the last ended";
    offsets.push_back(item.offset);
    expected += item.length;
  }
  if (expected != bytes.size()) return "the items do not cover the stream";

  const std::string trace = trace_of(bytes);
  if (!valid_utf8(trace)) return "the trace is not UTF-8";
  std::size_t line_start = 0;
  for (const std::size_t offset : offsets) {
    if (line_start >= trace.size()) return "the trace has fewer lines than items";
    char want[24];
    std::snprintf(want, sizeof want, "%06zX  ", offset);
    if (trace.compare(line_start, std::char_traits<char>::length(want), want) != 0) {
      return "a trace line does not begin with its offset";
    }
    const std::size_t end = trace.find('\n', line_start);
    if (end == std::string::npos) return "the trace ends inside a line";
    line_start = end + 1;
  }
  if (line_start != trace.size()) return "the trace has more lines than items";

  RecordingSink first;
  const std::size_t pages = lay_out_pages(bytes, kA4, first);
  if (pages != first.record.frames.size()) return "the page count is not the pages ended";
  if (pages > bytes.size() + 1) return "more pages than bytes";
  if (first.record.characters.size() > bytes.size()) return "more characters than bytes";
  for (const PlacedCharacter& placed : first.record.characters) {
    if (placed.x < 0 || placed.x > kMaxX + kA4.width || placed.width <= 0) return "a character off the line";
    if (placed.baseline < 0 || placed.baseline > kMaxBaseline) return "a character off the page";
  }
  for (const GraphicsPlacement& at : first.record.images) {
    if (at.x < 0 || at.x > kMaxX + kA4.width || at.right > kMaxX + kA4.width) return "an image off the line";
    if (at.top < 0 || at.top > kMaxBaseline) return "an image off the page";
  }
  for (const PageFrame& frame : first.record.frames) {
    if (frame.left_margin >= frame.right_margin) return "a left margin not left of the right margin";
  }
  RecordingSink second;
  lay_out_pages(bytes, kA4, second);
  if (!same(first.record, second.record)) return "the same stream gave other pages";
  return {};
}

}  // namespace kanaprint::view::tests
