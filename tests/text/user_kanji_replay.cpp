// SPDX-License-Identifier: Apache-2.0
// The printer holds the line being printed until a line end comes, or
// until a character that does not fit on it wraps: the codes that line
// prints must keep their patterns until then.
#include "tests/text/user_kanji_replay.h"

#include <bitset>
#include <string_view>

#include "printer/stream_parser.h"
#include "text/text_job.h"

namespace kanaprint::text::tests {

using namespace printer;

// Prints a text through a font that writes each character's own code into its pattern, then
// replays the bytes to learn what each user-area code showed when it was printed. has records the
// characters it agrees to draw, pattern_of makes their patterns and named_by reads them back.
// replay_user_kanji hands the parsed items in order to a Replayer, which follows the page model
// and the line being held. check_user_kanji_job sets the result against the job's counts, the
// copies against each other and the characters against those the font agreed to draw.
bool NamingFont::has(char32_t c) {
  // A test function, when there is one, decides alone; the string is searched only without it.
  if (lacks_if_ != nullptr ? lacks_if_(c) : lacks_.find(c) != std::u32string::npos) return false;
  drawn_.push_back(c);
  return true;
}

// Three bytes hold any code point, so U+3042 begins 00 30 42; the rest is a fixed fill that
// named_by can check.
UserKanjiPattern NamingFont::pattern_of(char32_t c) {
  UserKanjiPattern pattern;
  pattern.fill(0xA5);
  pattern[0] = static_cast<std::uint8_t>(c >> 16);
  pattern[1] = static_cast<std::uint8_t>(c >> 8);
  pattern[2] = static_cast<std::uint8_t>(c);
  return pattern;
}

char32_t NamingFont::named_by(const UserKanjiPattern& pattern) {
  const char32_t c = char32_t{pattern[0]} << 16 | char32_t{pattern[1]} << 8 | pattern[2];
  // The whole pattern is rebuilt and compared, so one changed byte anywhere gives 0 instead of a
  // wrong character.
  return pattern == pattern_of(c) ? c : 0;
}

namespace {

class Replayer {
 public:
  explicit Replayer(Paper paper) : model_(paper) {}

  void item(const StreamParser& parser, const Item& item, Replay& out) {
    const std::span<const std::uint8_t> bytes = parser.bytes_of(item);
    switch (item.kind) {
      case ItemKind::kText:
        for (std::size_t i = 0; i < bytes.size(); ++i) place(model_.column());
        return;
      case ItemKind::kKanji:
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) place(2 * model_.column());
        return;
      case ItemKind::kUserKanji: {
        // Placed before its code is marked: if it wraps, place clears the codes of the line just
        // printed, and this one must count for the new line.
        place(2 * model_.column());
        const std::size_t index = user_kanji_index(bytes[1]);
        held_.set(index);
        const UserKanjiPattern* pattern = model_.user_kanji(bytes[1]);
        if (pattern == nullptr) return fail(out, "a user-area code printed before its definition", item);
        const char32_t c = NamingFont::named_by(*pattern);
        if (c == 0) return fail(out, "a user-area code printed with a pattern of no character", item);
        out.printed.push_back(c);
        return;
      }
      case ItemKind::kControl:
        // A tab only moves along the line, so the codes on it stay held.
        if (item.command->action != Action::kTab) held_.reset();  // the line is printed
        model_.control(item.command->action);
        return;
      case ItemKind::kCommand: {
        const std::span<const std::uint8_t> params = bytes.subspan(2);
        if (item.command->action == Action::kDefineUserKanji) {
          ++out.definitions;
          // Returning here keeps a code outside the area from being turned into an index into
          // held_.
          if (!is_user_kanji(params[0], params[1])) return fail(out, "a definition outside the user area", item);
          // Tested before the model takes the new pattern. Once the line has been printed its
          // codes are free to be defined again.
          if (held_.test(user_kanji_index(params[1]))) {
            return fail(out, "a code redefined while the printer holds a line that prints it", item);
          }
        }
        model_.command(item.command->action, params);
        return;
      }
      default:
        return fail(out, "an item the text path never sends", item);
    }
  }

 private:
  // A character that wraps has the printer print the line before it first.
  void place(std::int64_t width) {
    const std::size_t pages = model_.pages();
    const Placement placed = model_.put(width);
    // The page count is compared too, because a wrap to a new page can land on the same baseline
    // as before, as on a page of one line.
    if (placed.baseline != baseline_ || model_.pages() != pages) held_.reset();
    baseline_ = placed.baseline;
  }

  void fail(Replay& out, const char* what, const Item& item) {
    // Only the first failure is kept; the replay runs on, and later ones may just follow from it.
    if (!out.failure.empty()) return;
    out.failure = std::string(what) + " at offset " + std::to_string(item.offset);
  }

  PageModel model_;
  std::bitset<kUserKanjiCount> held_;  // codes of the line the printer holds
  std::int64_t baseline_ = -1;
};

}  // namespace

Replay replay_user_kanji(std::span<const std::uint8_t> bytes, Paper paper) {
  Replay out;
  Replayer replayer(paper);
  StreamParser parser(bytes);
  Item item;
  while (parser.next(item)) replayer.item(parser, item, out);
  return out;
}

namespace {

struct Format {
  const char* paper;
  Paper size;  // 1/360 inch
};

// The name goes to the job and the size to the model, so both must mean the same sheet. Sizes are
// rounded down: A4 is 210 mm wide, and 210 / 25.4 * 360 = 2976.4 gives 2976.
constexpr Format kFormats[] = {
    {"A4", {2976, 4209}}, {"A3", {4209, 5952}}, {"B5", {2579, 3642}}, {"PCARD", {1417, 2097}}};
constexpr int kPitches[] = {10, 12, 15};

// Makes the font lack some characters, such as U+3043, which is 12355 = 7 * 1765.
bool every_seventh(char32_t c) { return c % 7 == 0; }

}  // namespace

bool is_subsequence(std::u32string_view part, std::u32string_view whole) {
  // Taking the earliest match for each character is enough: it leaves the most of `whole` for the
  // rest. "ac" is found in "abc", "ca" is not, and an empty part always is.
  std::size_t at = 0;
  for (const char32_t c : whole) {
    if (at < part.size() && part[at] == c) ++at;
  }
  return at == part.size();
}

std::string check_user_kanji_job(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  // One byte holds all the settings: 0x5C gives A4 (bits 0-1 are 0), two copies (bit 2), a font
  // lacking every seventh code (bit 3) and, from 5 % 3 = 2, 15 cpi.
  const std::uint8_t choice = data[0];
  const Format& format = kFormats[choice & 3];
  const std::size_t copies = (choice >> 2 & 1) + 1;
  NamingFont font((choice >> 3 & 1) != 0 ? every_seventh : [](char32_t) { return false; });

  TextSettings s;
  s.encoding = Encoding::kUtf16Le;
  s.cpi = kPitches[(choice >> 4) % 3];
  s.paper = format.paper;
  s.copies = static_cast<int>(copies);
  // The settings hold only a pointer, and the font's record is read after the job, so the font is
  // declared ahead of both.
  s.missing = &font;
  std::vector<std::uint8_t> bytes;
  PrinterOut out(ByteSink{[](void* context, std::span<const std::uint8_t> taken) {
                            auto& to = *static_cast<std::vector<std::uint8_t>*>(context);
                            to.insert(to.end(), taken.begin(), taken.end());
                            return 0;
                          },
                          &bytes});
  TextJob job(s, out, nullptr, "kanaprint", "", stderr);
  job.feed(data.subspan(1));
  if (job.finish() != 0) return "the job failed";

  const Replay replay = replay_user_kanji(bytes, format.size);
  if (!replay.failure.empty()) return replay.failure;
  const TextCounts& counts = job.counts();
  // The job counts one copy while the replay sees them all. This test must come before the slices
  // below, which rely on the exact length.
  if (replay.printed.size() != copies * counts.downloaded) return "the codes printed are not the ones counted";
  if (replay.definitions != copies * counts.definitions) return "the definitions sent are not the ones counted";
  const std::u32string_view copy = std::u32string_view(replay.printed).substr(0, counts.downloaded);
  for (std::size_t i = 1; i < copies; ++i) {
    if (std::u32string_view(replay.printed).substr(i * copy.size(), copy.size()) != copy) {
      return "a copy printed other characters";
    }
  }
  // A subsequence is enough, since the font may be asked about a character more often than it is
  // printed. The first copy stands for the others, which were just found equal.
  if (!is_subsequence(copy, font.drawn())) return "a code printed a character other than the text's";
  return {};
}

}  // namespace kanaprint::text::tests
