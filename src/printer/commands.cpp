// SPDX-License-Identifier: Apache-2.0
// The command table: one row per control code and per ESC or FS command,
// with the shape of its parameters and the words the trace gives it.
#include "printer/commands.h"

#include "printer/user_kanji.h"

namespace kanaprint::printer {
namespace {

using S = Shape;
using A = Action;

// Control codes first (by code), then ESC and FS commands (by letter).
constexpr Command kCommands[] = {
    {kNoPrefix, 0x00, "NUL", S::kFixed, 0, A::kNone, "null, ignored"},
    {kNoPrefix, 0x07, "BEL", S::kFixed, 0, A::kNone, "beeper"},
    {kNoPrefix, 0x08, "BS", S::kFixed, 0, A::kBackspace, "backspace"},
    {kNoPrefix, 0x09, "HT", S::kFixed, 0, A::kTab, "horizontal tab"},
    {kNoPrefix, 0x0A, "LF", S::kFixed, 0, A::kLineFeed, "line feed"},
    {kNoPrefix, 0x0B, "VT", S::kFixed, 0, A::kVerticalTab, "vertical tab"},
    {kNoPrefix, 0x0C, "FF", S::kFixed, 0, A::kFormFeed, "form feed"},
    {kNoPrefix, 0x0D, "CR", S::kFixed, 0, A::kCarriageReturn, "carriage return"},
    {kNoPrefix, 0x0E, "SO", S::kFixed, 0, A::kNone, "double width for the line"},
    {kNoPrefix, 0x0F, "SI", S::kFixed, 0, A::kNone, "condensed"},
    {kNoPrefix, 0x11, "DC1", S::kFixed, 0, A::kNone, "select printer"},
    {kNoPrefix, 0x12, "DC2", S::kFixed, 0, A::kNone, "cancel condensed"},
    {kNoPrefix, 0x13, "DC3", S::kFixed, 0, A::kNone, "deselect printer"},
    {kNoPrefix, 0x14, "DC4", S::kFixed, 0, A::kNone, "cancel double width for the line"},
    {kNoPrefix, 0x18, "CAN", S::kFixed, 0, A::kNone, "cancel the line"},
    {kNoPrefix, 0x7F, "DEL", S::kFixed, 0, A::kNone, "delete the last character"},

    {kEsc, 0x0E, "ESC SO", S::kFixed, 0, A::kNone, "double width for the line"},
    {kEsc, 0x0F, "ESC SI", S::kFixed, 0, A::kNone, "condensed"},
    {kEsc, 0x19, "ESC EM", S::kFixed, 1, A::kNone, "paper loading {1}"},
    {kEsc, 0x20, "ESC SP", S::kFixed, 1, A::kNone, "extra space {1} after each character"},
    {kEsc, 0x21, "ESC !", S::kFixed, 1, A::kNone, "print mode {1}"},
    {kEsc, 0x23, "ESC #", S::kFixed, 0, A::kNone, "cancel most significant bit control"},
    {kEsc, 0x24, "ESC $", S::kFixed, 2, A::kAbsolute60, "absolute horizontal position {w}/60 inch"},
    {kEsc, 0x25, "ESC %", S::kFixed, 1, A::kNone, "user-defined characters {onoff}"},
    {kEsc, 0x26, "ESC &", S::kUserCharacters, 0, A::kNone, "define user characters {data}"},
    {kEsc, 0x28, "ESC (", S::kExtended, 0, A::kNone, "{extended} {data}"},
    {kEsc, 0x2A, "ESC *", S::kBitImage, 0, A::kNone, "{image}"},
    {kEsc, 0x2B, "ESC +", S::kFixed, 1, A::kSpacing360, "line spacing {1}/360 inch"},
    {kEsc, 0x2D, "ESC -", S::kFixed, 1, A::kNone, "underline {onoff}"},
    {kEsc, 0x2E, "ESC .", S::kRaster, 0, A::kNone, "raster graphics {data}"},
    {kEsc, 0x2F, "ESC /", S::kFixed, 1, A::kNone, "vertical tab channel {1}"},
    {kEsc, 0x30, "ESC 0", S::kFixed, 0, A::kSpacingEighth, "line spacing 1/8 inch"},
    {kEsc, 0x31, "ESC 1", S::kFixed, 0, A::kSpacingSevenSeventyTwo, "line spacing 7/72 inch"},
    {kEsc, 0x32, "ESC 2", S::kFixed, 0, A::kSpacingSixth, "line spacing 1/6 inch"},
    {kEsc, 0x33, "ESC 3", S::kFixed, 1, A::kSpacing180, "line spacing {1}/180 inch"},
    {kEsc, 0x34, "ESC 4", S::kFixed, 0, A::kNone, "italic on"},
    {kEsc, 0x35, "ESC 5", S::kFixed, 0, A::kNone, "italic off"},
    {kEsc, 0x36, "ESC 6", S::kFixed, 0, A::kNone, "upper control codes print as characters"},
    {kEsc, 0x37, "ESC 7", S::kFixed, 0, A::kNone, "upper control codes are control codes"},
    {kEsc, 0x38, "ESC 8", S::kFixed, 0, A::kNone, "paper-out detector off"},
    {kEsc, 0x39, "ESC 9", S::kFixed, 0, A::kNone, "paper-out detector on"},
    {kEsc, 0x3A, "ESC :", S::kFixed, 3, A::kNone, "copy the built-in characters to user characters"},
    {kEsc, 0x3C, "ESC <", S::kFixed, 0, A::kNone, "unidirectional printing for one line"},
    {kEsc, 0x3D, "ESC =", S::kFixed, 0, A::kNone, "most significant bit 0"},
    {kEsc, 0x3E, "ESC >", S::kFixed, 0, A::kNone, "most significant bit 1"},
    {kEsc, 0x3F, "ESC ?", S::kFixed, 2, A::kNone, "bit image command {1} uses mode {2}"},
    {kEsc, 0x40, "ESC @", S::kFixed, 0, A::kInitialise, "initialise printer"},
    {kEsc, 0x41, "ESC A", S::kFixed, 1, A::kSpacing60, "line spacing {1}/60 inch"},
    {kEsc, 0x42, "ESC B", S::kTabList, 0, A::kVerticalTabs, "{stops}"},
    {kEsc, 0x43, "ESC C", S::kPageLength, 0, A::kPageLength, "{length}"},
    {kEsc, 0x44, "ESC D", S::kTabList, 0, A::kHorizontalTabs, "{stops}"},
    {kEsc, 0x45, "ESC E", S::kFixed, 0, A::kNone, "bold on"},
    {kEsc, 0x46, "ESC F", S::kFixed, 0, A::kNone, "bold off"},
    {kEsc, 0x47, "ESC G", S::kFixed, 0, A::kNone, "double-strike on"},
    {kEsc, 0x48, "ESC H", S::kFixed, 0, A::kNone, "double-strike off"},
    {kEsc, 0x49, "ESC I", S::kFixed, 1, A::kNone, "control codes print as characters {onoff}"},
    {kEsc, 0x4A, "ESC J", S::kFixed, 1, A::kAdvance180, "advance the paper {1}/180 inch"},
    {kEsc, 0x4B, "ESC K", S::kColumns, 0, A::kNone, "bit image 60 dpi {data}"},
    {kEsc, 0x4C, "ESC L", S::kColumns, 0, A::kNone, "bit image 120 dpi {data}"},
    {kEsc, 0x4D, "ESC M", S::kFixed, 0, A::kPitch12, "pitch 12 cpi"},
    {kEsc, 0x4E, "ESC N", S::kFixed, 1, A::kBottomMargin, "skip {1} lines over the perforation"},
    {kEsc, 0x4F, "ESC O", S::kFixed, 0, A::kCancelBottomMargin, "cancel the skip over the perforation"},
    {kEsc, 0x50, "ESC P", S::kFixed, 0, A::kPitch10, "pitch 10 cpi"},
    {kEsc, 0x51, "ESC Q", S::kFixed, 1, A::kRightMargin, "right margin column {1}"},
    {kEsc, 0x52, "ESC R", S::kFixed, 1, A::kCharacterSet, "international character set {1} {charset}"},
    {kEsc, 0x53, "ESC S", S::kFixed, 1, A::kNone, "superscript or subscript {1}"},
    {kEsc, 0x54, "ESC T", S::kFixed, 0, A::kNone, "cancel superscript and subscript"},
    {kEsc, 0x55, "ESC U", S::kFixed, 1, A::kNone, "unidirectional printing {onoff}"},
    {kEsc, 0x57, "ESC W", S::kFixed, 1, A::kNone, "double width {onoff}"},
    {kEsc, 0x58, "ESC X", S::kFixed, 3, A::kNone, "font by pitch {1} and point size {2} {3}"},
    {kEsc, 0x59, "ESC Y", S::kColumns, 0, A::kNone, "bit image 120 dpi, double speed {data}"},
    {kEsc, 0x5A, "ESC Z", S::kColumns, 0, A::kNone, "bit image 240 dpi {data}"},
    {kEsc, 0x5C, "ESC \\", S::kFixed, 2, A::kRelative180, "relative horizontal position {s}/180 inch"},
    {kEsc, 0x5E, "ESC ^", S::kColumns9, 0, A::kNone, "9-pin bit image mode {1} {data}"},
    {kEsc, 0x61, "ESC a", S::kFixed, 1, A::kNone, "justification {1}"},
    {kEsc, 0x62, "ESC b", S::kChannelTabs, 0, A::kNone, "{stops} in channel {1}"},
    {kEsc, 0x63, "ESC c", S::kFixed, 2, A::kNone, "horizontal motion index {w}"},
    {kEsc, 0x65, "ESC e", S::kFixed, 2, A::kNone, "fixed tab increment {1} {2}"},
    {kEsc, 0x66, "ESC f", S::kFixed, 2, A::kNone, "skip {2} (spaces if {1} is 0, lines if 1)"},
    {kEsc, 0x67, "ESC g", S::kFixed, 0, A::kPitch15, "pitch 15 cpi"},
    {kEsc, 0x69, "ESC i", S::kFixed, 1, A::kNone, "immediate print {onoff}"},
    {kEsc, 0x6A, "ESC j", S::kFixed, 1, A::kReverse216, "reverse feed {1}/216 inch"},
    {kEsc, 0x6B, "ESC k", S::kFixed, 1, A::kTypeface, "typeface {1} {face}"},
    {kEsc, 0x6C, "ESC l", S::kFixed, 1, A::kLeftMargin, "left margin column {1}"},
    {kEsc, 0x6D, "ESC m", S::kFixed, 1, A::kNone, "upper control codes {1}"},
    {kEsc, 0x70, "ESC p", S::kFixed, 1, A::kNone, "proportional spacing {onoff}"},
    {kEsc, 0x71, "ESC q", S::kFixed, 1, A::kNone, "character style {1}"},
    {kEsc, 0x72, "ESC r", S::kFixed, 1, A::kNone, "colour {1}"},
    {kEsc, 0x73, "ESC s", S::kFixed, 1, A::kNone, "low speed {onoff}"},
    {kEsc, 0x74, "ESC t", S::kFixed, 1, A::kNone, "character table {1}"},
    {kEsc, 0x77, "ESC w", S::kFixed, 1, A::kNone, "double height {onoff}"},
    {kEsc, 0x78, "ESC x", S::kFixed, 1, A::kNone, "print quality {1} (0 draft, 1 letter quality)"},

    {kFs, 0x0E, "FS SO", S::kFixed, 0, A::kNone, "double-width kanji"},
    {kFs, 0x14, "FS DC4", S::kFixed, 0, A::kNone, "cancel double-width kanji"},
    {kFs, 0x21, "FS !", S::kFixed, 1, A::kNone, "kanji print mode {1}"},
    {kFs, 0x26, "FS &", S::kFixed, 0, A::kKanjiOn, "kanji mode on"},
    {kFs, 0x2D, "FS -", S::kFixed, 1, A::kNone, "kanji underline {onoff}"},
    {kFs, 0x2E, "FS .", S::kFixed, 0, A::kKanjiOff, "kanji mode off"},
    {kFs, 0x32, "FS 2", S::kUserKanji, 0, A::kDefineUserKanji, "{userkanji} {data}"},
    {kFs, 0x4A, "FS J", S::kFixed, 0, A::kNone, "vertical writing"},
    {kFs, 0x4B, "FS K", S::kFixed, 0, A::kNone, "horizontal writing"},
    {kFs, 0x53, "FS S", S::kFixed, 2, A::kNone, "full-width kanji spacing, left {1} right {2}"},
    {kFs, 0x54, "FS T", S::kFixed, 2, A::kNone, "half-width kanji spacing, left {1} right {2}"},
    {kFs, 0x57, "FS W", S::kFixed, 1, A::kNone, "quadruple-size kanji {onoff}"},
    {kFs, 0x62, "FS b", S::kFixed, 1, A::kNone, "kanji setting {1}"},
    {kFs, 0x6B, "FS k", S::kFixed, 1, A::kKanjiTypeface, "kanji typeface {1} {kanjiface}"},
    {kFs, 0x72, "FS r", S::kFixed, 1, A::kNone, "kanji superscript or subscript {1}"},
    {kFs, 0x78, "FS x", S::kFixed, 1, A::kNone, "kanji print quality {1}"},
};

// Indexed directly by the code, so the order is the rule: entry n names control code n. BEL is
// entry 7 and ESC entry 27 (1B). An entry left out or moved would misname the codes after it.
constexpr const char* kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// One numbered name, shared by the ESC k and FS k tables so that a single lookup serves both. The
// name points to a string literal and needs no freeing.
struct Typeface {
  std::uint8_t number;
  const char* name;
};

// The numbers jump from 11 to 30, so the table is searched by number and cannot be indexed by it.
constexpr Typeface kTypefaces[] = {
    {0, "Roman"},     {1, "Sans serif"},  {2, "Courier"},   {3, "Prestige"},
    {4, "Script"},    {5, "OCR-B"},       {6, "OCR-A"},     {7, "Orator"},
    {8, "Orator-S"},  {9, "Script C"},    {10, "Roman T"},  {11, "Sans serif H"},
    {30, "SV Busaba"}, {31, "SV Jittra"},
};

// Kept apart from the table above because the numbers overlap: 1 is Sans serif there and Gothic
// here.
constexpr Typeface kKanjiTypefaces[] = {{0, "Mincho"}, {1, "Gothic"}};

// Takes the array by reference so that its length N is deduced and the loop covers tables of
// different sizes. A number that is not listed gives nullptr, which callers must check before
// using the name.
template <std::size_t N>
const char* name_in(const Typeface (&table)[N], std::uint8_t n) {
  for (const Typeface& face : table) {
    if (face.number == n) return face.name;
  }
  return nullptr;
}

constexpr std::size_t kUserKanjiBytes = 2 + kUserKanjiPatternBytes;  // JIS code, 24 x 24 dots

// Reads a count stored low byte first: 2C 01 gives 44 + 256 = 300, and the largest is 65535. There
// is no bounds check here, so callers make sure that b[i + 1] exists before they call.
std::size_t word_at(std::span<const std::uint8_t> b, std::size_t i) {
  return b[i] + 256u * b[i + 1];
}

// `need` bytes from the start of `after`, if the stream holds them.
Extent take(std::span<const std::uint8_t> after, std::size_t need) {
  // A command that ends exactly with the stream is complete, hence <=. When bytes are missing, the
  // length is cut to what is there, so a caller never steps past the end of the stream: 5 needed
  // with 3 left gives {3, false}.
  if (need <= after.size()) return {need, true};
  return {after.size(), false};
}

// A tab list from `start`: its length from the start of `after`, terminator
// included.
Extent tab_list(std::span<const std::uint8_t> after, std::size_t start) {
  // Nothing before `start` is taken as a stop. With a start of 1 and only the channel byte
  // present, the loop does not run and the list counts as cut short with length 1.
  for (std::size_t i = start; i < after.size(); ++i) {
    // Tested before the order of the stops, because a 00 in first place has no stop before it to
    // compare with. It ends an empty list of length 1.
    if (after[i] == 0) return {i + 1, true};
    // The stop that breaks the ascending order ends the list and is still counted in it: 0A 14 05
    // gives length 3, complete. The test on `i > start` keeps the first stop from being compared
    // with the channel byte, or with a byte before the span when `start` is 0.
    if (i > start && after[i] <= after[i - 1]) return {i + 1, true};
  }
  return {after.size(), false};
}

// Raster data after the six-byte header of ESC .: `rows` rows of `bytes`
// each, given as they are (c = 0) or run-length coded (c = 1): a counter
// below 80 is followed by counter + 1 bytes, one of 80 or above by one byte
// repeated 257 − counter times.
Extent raster(std::span<const std::uint8_t> after) {
  constexpr std::size_t kHeader = 6;
  // Bytes 0 to 5 are read below without further checks, so a shorter header has to leave here.
  if (after.size() < kHeader) return {after.size(), false};
  const std::uint8_t compression = after[0];
  const std::size_t rows = after[3];
  const std::size_t dots = word_at(after, 4);
  // A row takes whole bytes, so its dots are rounded up: 100 dots need 13 bytes, and 24 such rows
  // make 312. This is the size of the data once decoded, which equals its size in the stream only
  // when it is not compressed.
  const std::size_t total = rows * ((dots + 7) / 8);
  if (compression == 0) return take(after, kHeader + total);
  if (compression != 1) return {kHeader, true};  // other codings: the data is not followed
  std::size_t at = kHeader;
  std::size_t produced = 0;
  // Run-length data carries no length of its own, so its end is found by counting the bytes it
  // would decode to. Each pass adds at least one, so the loop ends, and a total of 0 leaves just
  // the header. A last run that goes beyond the total is still taken whole.
  while (produced < total) {
    if (at >= after.size()) return {after.size(), false};
    const std::uint8_t counter = after[at++];
    // How many bytes follow the counter in the stream: 05 is followed by 6 bytes, FB by a single
    // one.
    const std::size_t literal = counter < 0x80 ? counter + 1u : 1u;
    // `at` never exceeds the size here, so the subtraction cannot wrap below zero. The same form
    // of test is used in user_characters.
    if (after.size() - at < literal) return {after.size(), false};
    at += literal;
    // A literal block decodes to as many bytes as it holds, while a repeated byte counts for its
    // whole run: FB stands for 257 − 251 = 6 bytes though it took one byte after the counter.
    produced += counter < 0x80 ? literal : 257u - counter;
  }
  return {at, true};
}

// ESC & 00 n m: for each code n..m, a0 a1 a2 and then a1 columns of three
// bytes (the 24-pin layout).
Extent user_characters(std::span<const std::uint8_t> after) {
  constexpr std::size_t kHeader = 3;
  if (after.size() < kHeader) return {after.size(), false};
  // Both ends of the range count, so codes 41 to 43 are 3 characters and n equal to m is one. A
  // range that runs backwards defines nothing; without the test the unsigned result would wrap to
  // a huge count.
  const std::size_t count = after[2] >= after[1] ? after[2] - after[1] + 1u : 0u;
  std::size_t at = kHeader;
  for (std::size_t i = 0; i < count; ++i) {
    // Each character has its own width, so the length can only be found by visiting them in turn.
    // The three bytes must be there before the column count in the middle one is read.
    if (after.size() - at < 3) return {after.size(), false};
    const std::size_t columns = after[at + 1];
    at += 3;
    // The three bytes are already stepped over, so only the columns are measured here: 24 columns
    // need 72 bytes. A width of 0 needs none and is complete.
    if (after.size() - at < 3 * columns) return {after.size(), false};
    at += 3 * columns;
  }
  return {at, true};
}

}  // namespace

// Control codes live in the same table under kNoPrefix, so the one search serves both.
const Command* find_control(std::uint8_t code) { return find_command(kNoPrefix, code); }

// Prefix and code must both match, since a code may appear under several prefixes: 0E alone is SO,
// and after ESC or FS it is another command. The pointer refers to a row of the constant table, so
// it stays valid for the whole run and is not to be freed.
const Command* find_command(std::uint8_t prefix, std::uint8_t code) {
  for (const Command& command : kCommands) {
    if (command.prefix == prefix && command.code == code) return &command;
  }
  return nullptr;
}

// Measures the parameters without carrying anything out. Whatever the shape, a length never
// exceeds `after.size()`, and only a complete extent promises that the bytes which page_length_of
// and spacing_of read are present.
Extent command_extent(const Command& command, std::span<const std::uint8_t> after) {
  switch (command.shape) {
    case Shape::kFixed:
      return take(after, command.count);
    case Shape::kPageLength:
      if (after.empty()) return {0, false};
      // The first byte picks the form: 42 is a page of 66 lines and stands alone, while 00 0B is
      // 11 inches in two bytes. A lone 00 at the end of the stream is cut short with length 1.
      return take(after, after[0] == 0 ? 2 : 1);
    case Shape::kTabList:
      return tab_list(after, 0);
    case Shape::kChannelTabs:
      if (after.empty()) return {0, false};
      // Starts at 1 to pass over the channel byte, yet the length returned still includes it.
      return tab_list(after, 1);
    case Shape::kBitImage: {
      if (after.size() < 3) return {after.size(), false};
      const std::uint8_t m = after[0];
      // The mode decides how many bytes a column has, and the count that follows is in columns,
      // not bytes. Mode 33 with 10 columns takes 3 + 3 × 10 = 33 bytes after the letter.
      const std::size_t per_column = m < 32 ? 1 : m < 64 ? 3 : 6;
      return take(after, 3 + per_column * word_at(after, 1));
    }
    case Shape::kColumns:
      if (after.size() < 2) return {after.size(), false};
      return take(after, 2 + word_at(after, 0));
    case Shape::kColumns9:
      if (after.size() < 3) return {after.size(), false};
      return take(after, 3 + 2 * word_at(after, 1));
    case Shape::kExtended:
      if (after.size() < 3) return {after.size(), false};
      return take(after, 3 + word_at(after, 1));
    case Shape::kRaster:
      return raster(after);
    case Shape::kUserCharacters:
      return user_characters(after);
    case Shape::kUserKanji:
      return take(after, kUserKanjiBytes);
  }
  // Each shape named in the enum returns from its case, so this is reached only by a value outside
  // it. Leaving out a default label lets the compiler warn when a new Shape has no case.
  return {after.size(), false};
}

// `params` must hold a complete ESC C parameter, as measured by command_extent: params[1] is read
// only in the inch form. The inch form ignores `spacing`, while a page given in lines is fixed at
// the spacing passed in.
std::int64_t page_length_of(std::span<const std::uint8_t> params, std::int64_t spacing) {
  if (params[0] == 0) return page_inches_in_range(params[1]) ? params[1] * std::int64_t{360} : -1;
  const std::int64_t length = params[0] * spacing;
  // The line count alone does not bound the page: 66 lines at spacing 60 give 3960, or 11 inches,
  // but 127 lines at spacing 90 give 11430, above the limit of 7920. A spacing of 0 would make an
  // empty page and is refused too.
  if (!page_lines_in_range(params[0]) || length <= 0 || length > kMaxPageLength) return -1;
  return length;
}

// The results share the unit 1/360 inch, which turns each spacing here into a whole number. Only
// the three actions with a parameter read params[0], so the others may come with an empty span. A
// parameter of 0 gives 0, which is a spacing and distinct from the −1 for none.
std::int64_t spacing_of(Action action, std::span<const std::uint8_t> params) {
  switch (action) {
    case Action::kSpacing360:
      return params[0];
    case Action::kSpacing180:
      return 2 * params[0];
    case Action::kSpacing60:
      return 6 * params[0];
    case Action::kSpacingEighth:
      return 360 / 8;
    case Action::kSpacingSevenSeventyTwo:
      // Multiplied before dividing so that the integer division is exact: 2520 / 72 = 35. Dividing
      // 7 by 72 first would give 0.
      return 7 * 360 / 72;
    case Action::kSpacingSixth:
    // Initialising the printer also resets the spacing, so it shares the 1/6 inch result.
    case Action::kInitialise:
      return kDefaultSpacing;
    default:
      return -1;
  }
}

const char* typeface_name(std::uint8_t n) { return name_in(kTypefaces, n); }

const char* kanji_typeface_name(std::uint8_t n) { return name_in(kKanjiTypefaces, n); }

const char* control_name(std::uint8_t code) {
  // This bound keeps the index inside the 32 names. Of the codes above them only 20 and 7F have a
  // name, and the rest give nullptr.
  if (code < 32) return kControlNames[code];
  if (code == 0x20) return "SP";
  if (code == 0x7F) return "DEL";
  return nullptr;
}

}  // namespace kanaprint::printer
