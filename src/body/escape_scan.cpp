// SPDX-License-Identifier: Apache-2.0
// The escape scan. Patterns are tried in table order and the first that
// matches decides; a pattern that needs more bytes than have arrived waits
// for them, unless the line has ended.
#include "body/escape_scan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/bytes.h"
#include "body/runs.h"
#include "body/wide_blocks.h"

namespace kanaprint {

// The character set a designation selects, which decides its command:
// KANJI ON for the kanji set, KANJI OFF for the others.
enum class Designates : std::uint8_t { Kanji, Roman, Katakana };

struct EscapeRule {
  std::array<std::uint8_t, 5> after;  // bytes that follow ESC
  std::uint8_t length;                // how many of them must match
  bool one_more;                      // one further byte, anything but a line feed
  Designates designates;
};

namespace {

constexpr EscapeRule kEscapeRules[] = {
    {{'$', 'B'}, 2, false, Designates::Kanji},                  // ESC $ B  JIS X 0208-1983
    {{'$', '@'}, 2, false, Designates::Kanji},                  // ESC $ @  JIS C 6226-1978
    {{'&', '@', kEsc, '$', 'B'}, 5, false, Designates::Kanji},  // ESC & @ ESC $ B  JIS X 0208-1990
    {{'$', '('}, 2, true, Designates::Kanji},                   // ESC $ ( F  four-byte designation
    {{'(', 'J'}, 2, false, Designates::Roman},                  // ESC ( J  JIS X 0201 Roman
    {{'(', 'B'}, 2, false, Designates::Roman},                  // ESC ( B  ASCII
    {{'(', 'I'}, 2, false, Designates::Katakana},               // ESC ( I  JIS X 0201 katakana
};

static_assert([] {
  for (const EscapeRule& rule : kEscapeRules)
    if (rule.after[0] != kPatternStarts[0] && rule.after[0] != kPatternStarts[1] &&
        rule.after[0] != kPatternStarts[2])
      return false;
  return true;
}(), "every pattern begins with one of kPatternStarts");

enum class Match : std::uint8_t { Yes, NeedMore, No };

// How many bytes after its ESC a rule's sequence takes.
constexpr std::size_t sequence_length(const EscapeRule& rule) {
  return rule.length + (rule.one_more ? 1u : 0u);
}

// Matches the bytes after an ESC against a rule. A rule that wants more
// bytes than there are needs more, unless the line has ended.
Match match_rule(const EscapeRule& rule, std::span<const std::uint8_t> after, bool line_ended) {
  const std::size_t want = sequence_length(rule);
  const std::size_t have = std::min(after.size(), want);
  for (std::size_t i = 0; i < have; ++i) {
    const bool ok = i < rule.length ? after[i] == rule.after[i] : after[i] != kLineFeed;
    if (!ok) return Match::No;
  }
  if (have == want) return Match::Yes;
  return line_ended ? Match::No : Match::NeedMore;
}

// The rule that decides: the first that matches, unless an earlier one
// still needs more bytes (then `need_more`). Null when none matches.
// Inlined: the scan calls it at every ESC of the text.
[[gnu::always_inline]] inline const EscapeRule* first_match(std::span<const std::uint8_t> after, bool line_ended,
                              bool& need_more) {
  need_more = false;
  for (const EscapeRule& rule : kEscapeRules) {
    const Match m = match_rule(rule, after, line_ended);
    if (m == Match::No) continue;
    need_more = m == Match::NeedMore;
    return need_more ? nullptr : &rule;
  }
  return nullptr;
}

}  // namespace

std::size_t EscapeScan::scan(std::span<const std::uint8_t> src, std::uint8_t* dst) {
  return static_cast<std::size_t>(scan_to(src, dst) - dst);
}

std::size_t EscapeScan::end_line(std::uint8_t* dst) {
  std::uint8_t* out = dst;
  while (in_escape_) out = resolve(out, true);
  katakana_ = false;
  return static_cast<std::size_t>(out - dst);
}

std::uint8_t* EscapeScan::scan_to(std::span<const std::uint8_t> src, std::uint8_t* dst) {
  const std::uint8_t* p = src.data();
  const std::uint8_t* const end = p + src.size();
  while (p != end) {
    if (in_escape_) {
      p = finish_escape(p, end, dst);
      continue;
    }
    if (katakana_) {
      const void* esc = std::memchr(p, kEsc, static_cast<std::size_t>(end - p));
      const std::uint8_t* const text_end = esc ? static_cast<const std::uint8_t*>(esc) : end;
      dst = put_text({p, text_end}, dst);
      p = text_end;
    } else {
      if (wide_) blocks::jis_wide_blocks(p, end, dst);
      runs::copy_until_esc(p, end, dst);
    }
    if (p == end) break;
    if (static_cast<std::size_t>(end - p) > kMaxHeld) {
      // Every byte a pattern can need is here: decide at once.
      bool need_more;
      const EscapeRule* rule = first_match({p + 1, kMaxHeld}, false, need_more);
      if (rule != nullptr) {
        p += 1 + put_command(*rule, dst);
        continue;
      }
      // The ESC alone is dropped; in a run of ESC, all but the last at once.
      p = p[1] == kEsc ? last_of_esc_run(p, end) : p + 1;
      continue;
    }
    ++p;
    in_escape_ = true;
    held_count_ = 0;
  }
  return dst;
}

// Writes text that holds no ESC. Inside a katakana run, seven-bit katakana
// are raised up to the line's end.
std::uint8_t* EscapeScan::put_text(std::span<const std::uint8_t> text, std::uint8_t* dst) {
  std::size_t i = 0;
  for (; katakana_ && i < text.size(); ++i) {
    const std::uint8_t b = text[i];
    *dst++ = (b >= 0x21 && b <= 0x5F) ? static_cast<std::uint8_t>(b + 0x80) : b;
    if (b == kLineFeed) katakana_ = false;
  }
  std::memcpy(dst, text.data() + i, text.size() - i);
  return dst + (text.size() - i);
}

// Writes the command of a matched rule; returns the bytes it used after ESC.
std::size_t EscapeScan::put_command(const EscapeRule& rule, std::uint8_t*& dst) {
  const auto& command = rule.designates == Designates::Kanji ? kKanjiOn : kKanjiOff;
  std::memcpy(dst, command, sizeof command);
  dst += sizeof command;
  katakana_ = rule.designates == Designates::Katakana && raise_katakana_;
  return sequence_length(rule);
}

// Completes the held ESC sequence with the bytes that have come, as many
// as a pattern can need. Once it is decided the scan goes on in the new
// bytes themselves: only held bytes that the sequence did not use are
// scanned again, and they are fewer each time.
const std::uint8_t* EscapeScan::finish_escape(const std::uint8_t* p, const std::uint8_t* end,
                                              std::uint8_t*& dst) {
  const std::size_t held = held_count_;
  const std::size_t take = std::min(kMaxHeld - held, static_cast<std::size_t>(end - p));
  std::uint8_t after[kMaxHeld];
  std::memcpy(after, held_, held);
  std::memcpy(after + held, p, take);
  bool need_more;
  const EscapeRule* rule = first_match({after, held + take}, false, need_more);
  if (need_more) {  // all that came is held
    std::memcpy(held_ + held, p, take);
    held_count_ = held + take;
    return p + take;
  }
  const std::size_t used = rule ? put_command(*rule, dst) : 0;
  in_escape_ = false;
  held_count_ = 0;
  if (used >= held) return p + (used - held);
  dst = scan_to({after + used, held - used}, dst);
  return p;
}

// The last ESC of the run that starts at p, or the last before `end`.
const std::uint8_t* EscapeScan::last_of_esc_run(const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t* q = p + 1;
  runs::skip_esc(q, end);
  return q - 1;
}

// Decides the held ESC sequence once it can be decided. A match writes its
// command; no match drops the ESC alone. Either way the held bytes not used
// are scanned again as text, which may begin another sequence; at most five
// are held, so this recursion is shallow.
std::uint8_t* EscapeScan::resolve(std::uint8_t* dst, bool line_ended) {
  bool need_more;
  const EscapeRule* rule = first_match({held_, held_count_}, line_ended, need_more);
  if (need_more) return dst;
  const std::size_t used = rule ? put_command(*rule, dst) : 0;
  std::uint8_t rest[kMaxHeld];
  const std::size_t rest_count = held_count_ - used;
  std::memcpy(rest, held_ + used, rest_count);
  in_escape_ = false;
  held_count_ = 0;
  return scan_to({rest, rest_count}, dst);
}

}  // namespace kanaprint
