// SPDX-License-Identifier: Apache-2.0
// The walk from the stream parser's items to the page model, and from the
// model's pages to the sink.
#include "printer/page_layout.h"

#include "printer/characters.h"
#include "printer/commands.h"
#include "printer/jis0208.h"
#include "printer/stream_parser.h"

namespace kanaprint::printer {
namespace {

// Upper control codes 80..9F are no characters and take no room; the other
// bytes without a character (A0, E0..FF) print something the viewer cannot
// know, shown as an empty box.
constexpr bool takes_room(std::uint8_t b) { return b >= 0xA0; }

// Tells the sink of each page the model ends; null for none.
class Layout {
 public:
  Layout(PageModel& model, PageSink* sink) : model_(model), sink_(sink), pages_(model.pages()) {}

  // False once the sink asked to stop.
  bool item(const StreamParser& parser, const Item& item);
  bool finish() {
    model_.finish();
    return pages_ended();
  }

 private:
  bool put(std::int64_t width, char32_t character, Face face, const UserKanjiPattern* pattern = nullptr);
  void image(const BitImage& image);
  bool pages_ended();

  PageModel& model_;
  PageSink* sink_;
  std::size_t pages_;  // pages the sink was told of
};

bool Layout::pages_ended() {
  for (; pages_ < model_.pages(); ++pages_) {
    if (sink_ != nullptr && !sink_->end_page(model_.frame())) return false;
  }
  return true;
}

// A character that wraps onto a new page is drawn there only when the sink
// goes on after the page it ended.
bool Layout::put(std::int64_t width, char32_t character, Face face, const UserKanjiPattern* pattern) {
  const Placement placed = model_.put(width);
  if (!pages_ended()) return false;
  if (sink_ != nullptr) sink_->character({placed.x, placed.baseline, width, character, face, pattern});
  return true;
}

// An image of a mode the printer does not have is not printed, and leaves
// the print position where it was.
void Layout::image(const BitImage& image) {
  if (image.mode() == nullptr) return;
  const GraphicsPlacement at = model_.graphics(image.width());
  if (sink_ != nullptr) sink_->image({at, image});
}

bool Layout::item(const StreamParser& parser, const Item& item) {
  const std::span<const std::uint8_t> bytes = parser.bytes_of(item);
  const std::int64_t column = model_.column();
  switch (item.kind) {
    case ItemKind::kText:
      for (const std::uint8_t b : bytes) {
        if (!put(column, single_byte_character(b, model_.charset()), model_.face())) return false;
      }
      return true;
    case ItemKind::kKanji:
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (!put(2 * column, jis0208_character(bytes[i], bytes[i + 1]), model_.kanji_face())) return false;
      }
      return true;
    case ItemKind::kControl:
      model_.control(item.command->action);
      return pages_ended();
    case ItemKind::kCommand:
      if (item.command->shape == Shape::kBitImage) {
        image(BitImage(bytes.subspan(2)));
        return true;
      }
      model_.command(item.command->action, bytes.subspan(2));
      return pages_ended();
    case ItemKind::kNoCharacter:
      return !takes_room(bytes[0]) || put(column, 0, model_.face());
    case ItemKind::kUnknownKanji:
      return put(2 * column, 0, model_.kanji_face());
    case ItemKind::kUserKanji:
      return put(2 * column, 0, model_.kanji_face(), model_.user_kanji(bytes[1]));
    case ItemKind::kUnknownControl:
    case ItemKind::kUnknownCommand:
    case ItemKind::kCutOff:
    case ItemKind::kCutPair:
      return true;
  }
  return true;
}

}  // namespace

std::size_t lay_out_pages(std::span<const std::uint8_t> bytes, Paper paper, PageSink& sink) {
  PageModel model(paper);
  Layout layout(model, &sink);
  StreamParser parser(bytes);
  Item next;
  while (parser.next(next)) {
    if (!layout.item(parser, next)) return model.pages();
  }
  layout.finish();
  return model.pages();
}

void follow_stream(std::span<const std::uint8_t> bytes, PageModel& model) {
  Layout layout(model, nullptr);
  StreamParser parser(bytes);
  Item next;
  while (parser.next(next)) layout.item(parser, next);
}

}  // namespace kanaprint::printer
