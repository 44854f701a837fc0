// SPDX-License-Identifier: Apache-2.0
// The printer's control codes and its ESC and FS commands: what each is
// called, how many bytes it takes, and what it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"

namespace kanaprint::printer {

inline constexpr std::uint8_t kNoPrefix = 0x00;  // a control code stands alone

// How the bytes after a command's letter are laid out.
enum class Shape : std::uint8_t {
  kFixed,           // `count` parameter bytes
  kPageLength,      // n (lines), or 00 n (inches)
  kTabList,         // ascending stops, ended by 00 or by a stop not above the one before
  kChannelTabs,     // a channel byte, then a tab list
  kBitImage,        // m nL nH, then nL + 256 nH columns of 1, 3 or 6 bytes by m
  kColumns,         // nL nH, then nL + 256 nH columns of one byte
  kColumns9,        // m nL nH, then nL + 256 nH columns of two bytes
  kExtended,        // a letter, nL nH, then nL + 256 nH bytes
  kRaster,          // c v h m nL nH, then m rows of nL + 256 nH dots, run-length coded when c is 1
  kUserCharacters,  // 00 n m, then for each code n..m: a0 a1 a2 and 3 × a1 bytes
  kUserKanji,       // the two bytes of a JIS code, then 72 bytes of dots
};

// What a command does to the page; commands of kNone are named in the trace
// and leave the layout alone.
enum class Action : std::uint8_t {
  kNone,
  kBackspace,
  kTab,
  kLineFeed,
  kVerticalTab,
  kFormFeed,
  kCarriageReturn,
  kPitch10,
  kPitch12,
  kPitch15,
  kSpacing360,  // ESC + n: n/360 inch
  kSpacing180,  // ESC 3 n: n/180 inch
  kSpacing60,   // ESC A n: n/60 inch
  kSpacingEighth,
  kSpacingSevenSeventyTwo,
  kSpacingSixth,
  kAdvance180,     // ESC J n: n/180 inch down
  kReverse216,     // ESC j n: n/216 inch up
  kAbsolute60,     // ESC $: nL + 256 nH sixtieths from the left margin
  kRelative180,    // ESC \: a signed count of 1/180 inch
  kPageLength,
  kBottomMargin,   // ESC N n: skip n lines over the perforation
  kCancelBottomMargin,
  kLeftMargin,
  kRightMargin,
  kHorizontalTabs,
  kVerticalTabs,
  kTypeface,
  kKanjiTypeface,
  kCharacterSet,
  kKanjiOn,
  kKanjiOff,
  kDefineUserKanji,  // FS 2: the pattern of a user-area code
  kInitialise,
};

// One row of the command table. The meaning may hold {1} {2} {3} (the
// parameter bytes in decimal), {w} (the first two as nL + 256 nH), {s} (the
// same, signed) and the named fields that the trace fills in.
struct Command {
  std::uint8_t prefix;  // kNoPrefix, kEsc or kFs
  std::uint8_t code;    // the control code, or the letter after the prefix
  const char* name;     // "LF", "ESC +"
  Shape shape;
  std::uint8_t count;  // parameter bytes of kFixed
  Action action;
  const char* meaning;
};

// The row of control code `code`, or nullptr for a code the printer ignores
// as unknown.
const Command* find_control(std::uint8_t code);

// The row of `prefix` `code`, or nullptr when there is no such command.
const Command* find_command(std::uint8_t prefix, std::uint8_t code);

// How many bytes after the letter belong to `command`, read from `after`
// (the stream's bytes after the letter). `complete` is false when the
// stream ends inside the command; `length` then counts what is there.
struct Extent {
  std::size_t length;
  bool complete;
};
Extent command_extent(const Command& command, std::span<const std::uint8_t> after);

// The ranges the printer accepts for ESC C n (lines) and ESC C 00 n
// (inches); a value outside them leaves the page length as it was, and so
// does a page of n lines longer than 22 inches.
constexpr bool page_lines_in_range(std::uint8_t n) { return n >= 1 && n <= 127; }
constexpr bool page_inches_in_range(std::uint8_t n) { return n >= 1 && n <= 22; }
inline constexpr std::int64_t kMaxPageLength = 22 * 360;  // 1/360 inch

// The page length in 1/360 inch that ESC C `params` sets at the line
// spacing `spacing` (1/360 inch), or -1 when the printer ignores it.
std::int64_t page_length_of(std::span<const std::uint8_t> params, std::int64_t spacing);

// The line spacing in 1/360 inch that a command of `action` sets with
// `params`, or -1 when it sets none.
std::int64_t spacing_of(Action action, std::span<const std::uint8_t> params);

inline constexpr std::int64_t kDefaultSpacing = 60;  // 1/6 inch, at power-on and after ESC @

// Most stops a tab list keeps; the printer ignores stops after them.
inline constexpr std::size_t kMaxHorizontalStops = 32;
inline constexpr std::size_t kMaxVerticalStops = 16;

// The typeface names of ESC k and FS k; nullptr for a number without one.
const char* typeface_name(std::uint8_t n);
const char* kanji_typeface_name(std::uint8_t n);

// The short name of a control code (00..1F and 7F), "SP" for 20.
const char* control_name(std::uint8_t code);

}  // namespace kanaprint::printer
