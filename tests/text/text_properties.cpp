// SPDX-License-Identifier: Apache-2.0
#include "tests/text/text_properties.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "printer/characters.h"
#include "printer/jis0208.h"
#include "printer/page_layout.h"
#include "text/decoder.h"
#include "text/text_job.h"

namespace kanaprint::text::tests {
namespace {

// Builds one text job from a byte string, runs it several ways and names the first rule that
// fails. check_text_job takes the settings from the first four bytes, and run gathers what each
// job gives; the run fed whole, without workers, is the reference the others must equal. The
// reference's bytes then go through the printer's model into Printed, and matches holds the
// characters found there against what expected makes of the same text. kAny ties those two
// together: it lies above the last code point, 0x10FFFF, so it cannot be mistaken for a character.
constexpr char32_t kAny = 0xFFFFFFFF;  // in an expected text: any characters, or none

// The fourth entry repeats 10 so that the two-bit index, 0 to 3, always finds one.
constexpr int kPitches[] = {10, 12, 15, 10};
constexpr const char* kPapers[] = {"A4", "B5", "PCARD", "LT", "2x1.5", "3x2"};

struct Job {
  std::vector<std::uint8_t> bytes;
  int status = -1;
  bool refused = false;
  std::optional<Encoding> encoding;
  TextCounts counts;
  std::vector<std::size_t> pages;  // the pages told, in order
  int copies = 0;                  // as told with them

  bool operator==(const Job& o) const {
    // Compared field by field: a count added to TextCounts goes unchecked until it is named here.
    const auto same_counts = [](const TextCounts& a, const TextCounts& b) {
      return a.downloaded == b.downloaded && a.definitions == b.definitions && a.substituted == b.substituted &&
             a.geta == b.geta && a.controls == b.controls && a.substituted_examples == b.substituted_examples &&
             a.geta_examples == b.geta_examples;
    };
    return bytes == o.bytes && status == o.status && refused == o.refused && encoding == o.encoding &&
           same_counts(counts, o.counts) && pages == o.pages && copies == o.copies;
  }
};

// The job over `text`, fed in pieces whose lengths `cut` chooses (0: whole).
Job run(TextSettings settings, std::span<const std::uint8_t> text, std::uint8_t cut) {
  Job job;
  PrinterOut out(ByteSink{[](void* context, std::span<const std::uint8_t> taken) {
                            auto& to = *static_cast<std::vector<std::uint8_t>*>(context);
                            to.insert(to.end(), taken.begin(), taken.end());
                            return 0;
                          },
                          &job.bytes});
  static std::FILE* const err = std::fopen("/dev/null", "w");  // the messages are not checked
  {
    // The inner block ends the text job before `job` is returned, while the bytes and the
    // callback's target are still in place.
    TextJob text_job(
        settings, out,
        [&job](std::size_t page, int copies) {
          job.pages.push_back(page);
          job.copies = copies;
        },
        "kanaprint", "", err);
    std::uint32_t state = cut;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t n = text.size() - at;
      if (cut != 0) {
        // The same `cut` gives the same pieces, so a failure repeats. A piece has 1 to 97 bytes,
        // never 0, so the loop moves on: for cut 1 the state becomes 1103527590, its upper half is
        // 16838, and 1 + 16838 % 97 gives 58 bytes.
        state = state * 1103515245u + 12345u;
        n = std::min<std::size_t>(n, 1 + (state >> 16) % 97);
      }
      if (!text_job.feed(text.subspan(at, n))) break;
      at += n;
    }
    job.status = text_job.finish();
    job.refused = text_job.refused();
    job.encoding = text_job.encoding();
    job.counts = text_job.counts();
  }
  return job;
}

// The characters the printer's model prints, page after page.
class Printed final : public printer::PageSink {
 public:
  void character(const printer::PlacedCharacter& placed) override {
    // Blanks are dropped here just as expected drops them; change one filter and the other must
    // follow.
    if (placed.character != U' ' && placed.character != U'\u3000') text.push_back(placed.character);
  }
  bool end_page(const printer::PageFrame&) override { return true; }
  std::u32string text;
};

// What the printer must print for `text` read in `encoding`: a character it
// holds as itself, one it lacks as kAny.
std::u32string expected(std::span<const std::uint8_t> text, Encoding encoding) {
  Decoder decoder(encoding);
  std::vector<char32_t> chars(Decoder::bound(text.size()) + 1);
  std::size_t n = decoder.decode(text, chars.data());
  n += decoder.finish(chars.data() + n);
  const printer::CharacterSet& japan = *printer::find_character_set(printer::kJapan);
  std::u32string want;
  // One kAny matches a stretch of any length, so neighbouring ones are folded into one.
  const auto any = [&want] {
    if (want.empty() || want.back() != kAny) want.push_back(kAny);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = chars[i];
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'\u3000') continue;  // spaces and controls
    if (c == 0x3099 || c == 0x309A) {  // a combining mark may join the kana before it
      // U+304B followed by U+3099 may print as U+304C, so the kana already expected is no longer
      // certain and gives way to kAny. The call after it adds one only when nothing came before
      // the mark.
      if (!want.empty()) want.back() = kAny;
      any();
      continue;
    }
    if (c < 0x7F) {
      // Taken through the Japanese set, because a code may print there as another character than
      // its ASCII one.
      want.push_back(printer::single_byte_character(static_cast<std::uint8_t>(c), japan));
    } else if (const printer::JisCode code = printer::jis0208_code(c)) {
      // Going to the cell and back gives the character the printer has there, so two code points
      // that share a cell are expected alike.
      want.push_back(printer::jis0208_character(printer::jis_row(code), printer::jis_cell(code)));
    } else if (c >= 0xFF61 && c <= 0xFF9F) {
      want.push_back(c);
    } else if (c == 0xA5) {
      want.push_back(printer::single_byte_character(0x5C, japan));
    } else {
      any();
    }
  }
  return want;
}

// Whether `text` is `pattern`, each kAny of it standing for any characters.
bool matches(std::u32string_view text, std::u32string_view pattern) {
  // `star` is the last kAny passed and `resume` the place in the text where its stretch ends. On a
  // mismatch that stretch grows by one and matching starts again behind it. With kAny, a, c
  // against "abac", the first a fits, b is not c, the stretch grows to "ab", and then "ac" fits.
  // Earlier kAny need no second try, since the last one can take up whatever they would.
  std::size_t t = 0, p = 0, star = std::u32string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == kAny) {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::u32string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == kAny) ++p;
  return p == pattern.size();
}

}  // namespace

std::string check_text_job(std::span<const std::uint8_t> data) {
  if (data.size() < 4) return {};
  TextSettings s;
  // 0 leaves the encoding to be told from the text; 1 to 9 become the enum values 0 to 8, so 13
  // gives 3 and then value 2.
  const std::uint8_t code = data[0] % 10;
  if (code != 0) s.encoding = static_cast<Encoding>(code - 1);
  const std::uint8_t flags = data[1];
  s.cpi = kPitches[flags & 3];
  s.lpi = (flags & 4) != 0 ? 8 : 6;
  s.page_length = (flags & 8) != 0;
  s.kanji_typeface = (flags & 16) != 0 ? 1 : 0;
  s.copies = (flags & 32) != 0 ? 2 : 1;
  if ((flags & 64) != 0) s.pages.push_back({2, 3});
  s.paper = kPapers[data[2] % std::size(kPapers)];
  // The lowest bit is set because run takes 0 to mean whole.
  const std::uint8_t cut = static_cast<std::uint8_t>(data[3] | 1);
  const std::span<const std::uint8_t> text = data.subspan(4);
  s.workers = 0;

  const Job whole = run(s, text, 0);
  if (run(s, text, cut) != whole) return "the text fed in pieces printed otherwise";
  TextSettings chunked = s;
  chunked.workers = 2;
  // From 1 to 61 bytes, so characters of several bytes get split between chunks; cut 255 gives 1 +
  // 11 = 12.
  chunked.chunk = 1 + cut % 61;
  // The same pieces have just passed without workers, so a difference here comes from the chunks
  // or the workers.
  if (run(chunked, text, cut) != whole) return "the text in chunks taken by workers printed otherwise";
  TextSettings one_at_a_time = s;
  one_at_a_time.whole_runs = false;
  if (run(one_at_a_time, text, 0) != whole) return "the text placed a character at a time printed otherwise";

  // A refused job returns before the status is tested, so any status is accepted for it.
  if (whole.refused) {
    if (s.encoding) return "a text of a named encoding was refused";
    if (!whole.bytes.empty()) return "a refused text printed";
    return {};
  }
  if (whole.status != 0) return "the job failed";
  if (!s.encoding && whole.encoding) {
    TextSettings named = s;
    named.encoding = whole.encoding;
    if (run(named, text, 0) != whole) return "the encoding told printed otherwise when named";
  }

  for (std::size_t i = 0; i < whole.pages.size(); ++i) {
    // The numbers count the pages told, not those of the text: with pages 2 to 3 chosen they must
    // still begin at 1.
    if (whole.pages[i] != i + 1) return "the pages told are not numbered in order";
  }
  // With no page told, `copies` is still 0 and there is nothing to compare.
  if (!whole.pages.empty() && whole.copies != s.copies) return "the pages told have other copies";
  Printed printed;
  const std::size_t laid_out = printer::lay_out_pages(whole.bytes, paper_of(s.paper), printed);
  // The model counts each copy's sheets: 3 pages told with 2 copies must lay out as 6.
  if (laid_out != whole.pages.size() * static_cast<std::size_t>(s.copies)) {
    return "the printer prints " + std::to_string(laid_out) + " pages, the job told " +
           std::to_string(whole.pages.size()) + " times " + std::to_string(s.copies);
  }
  // A page range prints only part of the text, which expected does not work out.
  if (!s.pages.empty()) return {};
  std::u32string want;
  const std::u32string copy = expected(text, whole.encoding.value_or(Encoding::kUtf8));
  // Copies come one whole text after another, not each page twice, so the pattern is repeated as a
  // whole.
  for (int i = 0; i < s.copies; ++i) want += copy;
  if (!matches(printed.text, want)) return "the printed characters are not the text's";
  return {};
}

}  // namespace kanaprint::text::tests
