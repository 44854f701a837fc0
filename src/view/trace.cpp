// SPDX-License-Identifier: Apache-2.0
// The trace lines. Words come from the command table; the few meanings that
// need more than a number (tab stops, page length, names of sets and faces)
// are filled in here.
#include "view/trace.h"

#include <cstring>
#include <string_view>

#include "printer/bit_image.h"
#include "printer/characters.h"
#include "printer/jis0208.h"

namespace kanaprint::view {

using namespace printer;

namespace {

constexpr std::size_t kHexColumn = 24;   // the bytes of short items line up
constexpr std::size_t kMaxHexBytes = 48;  // image data is shown by its first bytes

struct ExtendedName {
  std::uint8_t letter;
  const char* name;
};

// The ESC ( commands, by the letter after the parenthesis.
constexpr ExtendedName kExtendedNames[] = {
    {'$', "absolute horizontal position"}, {'-', "score line"},
    {'/', "relative horizontal position"}, {'B', "bar code"},
    {'C', "page length in the set unit"},  {'D', "raster resolution"},
    {'G', "graphics mode"},                {'K', "monochrome or colour"},
    {'R', "remote mode"},                  {'S', "paper size"},
    {'U', "unit"},                         {'V', "absolute vertical position"},
    {'^', "print data as characters"},     {'c', "page format"},
    {'e', "dot size"},                     {'i', "microweave"},
    {'m', "print method"},                 {'r', "colour"},
    {'t', "assign a character table"},     {'v', "relative vertical position"},
};

void append_number(std::string& out, long value) { out += std::to_string(value); }

void append_hex_byte(std::string& out, std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back(kDigits[b >> 4]);
  out.push_back(kDigits[b & 0x0F]);
}

// The letter of a command as it is written: the character itself, the name
// of a control code, or its hex value.
void append_letter(std::string& out, std::uint8_t code) {
  if (code > 0x20 && code < 0x7F) {
    out.push_back(static_cast<char>(code));
  } else if (const char* name = control_name(code)) {
    out += name;
  } else {
    append_hex_byte(out, code);
  }
}

// How many parameter bytes are written after the name, in decimal.
std::size_t head_of(const Command& command, std::span<const std::uint8_t> params) {
  switch (command.shape) {
    case Shape::kFixed:
      return command.count;
    case Shape::kPageLength:
      return params.size();
    case Shape::kChannelTabs:
    case Shape::kBitImage:
    case Shape::kColumns9:
    case Shape::kRaster:
      return 1;
    default:
      return 0;
  }
}

// Where the data of a command with data begins, after its letter.
std::size_t data_start(Shape shape) {
  switch (shape) {
    case Shape::kColumns:
    case Shape::kUserKanji:
      return 2;
    case Shape::kBitImage:
    case Shape::kColumns9:
    case Shape::kExtended:
    case Shape::kUserCharacters:
      return 3;
    case Shape::kRaster:
      return 6;
    default:
      return 0;
  }
}

void append_stops(std::string& out, const Command& command, std::span<const std::uint8_t> list) {
  const bool horizontal = command.action == Action::kHorizontalTabs;
  const std::size_t most = horizontal ? kMaxHorizontalStops : kMaxVerticalStops;
  out += horizontal ? "horizontal tab stops" : "vertical tab stops";
  // The last byte ends the list: 00, or a stop not above the one before.
  const std::size_t stops = list.empty() ? 0 : list.size() - 1;
  if (stops == 0) {
    out += " cleared";
  } else {
    out += horizontal ? " at columns" : " at lines";
    for (std::size_t i = 0; i < stops; ++i) {
      out.push_back(' ');
      append_number(out, list[i]);
    }
  }
  if (!list.empty() && list.back() != 0) {
    out += " (ended by ";
    append_number(out, list.back());
    out += ", not above the stop before it)";
  }
  if (stops > most) {
    out += " (only the first ";
    append_number(out, static_cast<long>(most));
    out += " are kept)";
  }
}

void append_page_length(std::string& out, std::span<const std::uint8_t> params, std::int64_t spacing) {
  out += "page length ";
  if (params[0] != 0) {
    append_number(out, params[0]);
    out += " lines";
    if (!page_lines_in_range(params[0])) {
      out += ", out of range 1..127, ignored";
    } else if (page_length_of(params, spacing) < 0) {
      out += " of ";
      append_number(out, static_cast<long>(spacing));
      out += "/360 inch, not within 22 inches, ignored";
    }
    return;
  }
  append_number(out, params[1]);
  out += " inches";
  if (!page_inches_in_range(params[1])) out += ", out of range 1..22, ignored";
}

void append_count(std::string& out, std::size_t count, const char* one, const char* many) {
  append_number(out, static_cast<long>(count));
  out += count == 1 ? one : many;
}

// ESC *: the mode's dots and density, the columns, and the dots the printer
// leaves out.
void append_image(std::string& out, std::span<const std::uint8_t> params) {
  const BitImage image(params);
  const std::size_t data = params.size() - 3;
  const BitImageMode* mode = image.mode();
  if (mode == nullptr) {
    out += "bit image mode ";
    append_number(out, params[0]);
    out += ", which the printer does not have: not printed (";
    append_count(out, data, " byte of data)", " bytes of data)");
    return;
  }
  out += "bit image, ";
  append_number(out, mode->dots);
  out += " dots at ";
  append_number(out, static_cast<long>(mode->dpi));
  out += " dpi (";
  out += mode->density;
  out += "), ";
  append_count(out, image.columns(), " column (", " columns (");
  append_count(out, data, " byte of data)", " bytes of data)");
  const std::size_t left_out = image.left_out();
  if (left_out == 0) return;
  out += "; ";
  append_count(out, left_out, " dot beside another is not printed", " dots beside others are not printed");
}

void append_extended(std::string& out, std::uint8_t letter) {
  for (const ExtendedName& row : kExtendedNames) {
    if (row.letter == letter) {
      out += row.name;
      return;
    }
  }
  out += "unknown extended command";
}

// FS 2 c1 c2: which code it defines, or that it defines none.
void append_user_kanji_code(std::string& out, std::span<const std::uint8_t> params, const TraceState& state) {
  const std::uint8_t row = params[0];
  const std::uint8_t cell = params[1];
  if (!is_user_kanji(row, cell)) {
    out += "user kanji ";
    append_hex_byte(out, row);
    out.push_back(' ');
    append_hex_byte(out, cell);
    out += " is outside the user area 77 21..77 7E, ignored";
    return;
  }
  out += state.user_kanji[user_kanji_index(cell)] ? "redefine user kanji 77 " : "define user kanji 77 ";
  append_hex_byte(out, cell);
}

// Expands the meaning of a complete command.
void append_meaning(std::string& out, const Command& command, std::span<const std::uint8_t> params,
                    const TraceState& state) {
  const auto param = [&params](std::size_t i) -> long { return i < params.size() ? params[i] : 0; };
  const std::string_view meaning = command.meaning;
  std::size_t at = 0;
  while (at < meaning.size()) {
    const std::size_t open = meaning.find('{', at);
    if (open == std::string_view::npos) {
      out.append(meaning.substr(at));
      break;
    }
    out.append(meaning.substr(at, open - at));
    const std::size_t close = meaning.find('}', open);
    const std::string_view field = meaning.substr(open + 1, close - open - 1);
    at = close + 1;
    if (field == "1" || field == "2" || field == "3") {
      append_number(out, param(static_cast<std::size_t>(field[0] - '1')));
    } else if (field == "w") {
      append_number(out, param(0) + 256 * param(1));
    } else if (field == "s") {
      const long word = param(0) + 256 * param(1);
      append_number(out, word >= 32768 ? word - 65536 : word);
    } else if (field == "onoff") {
      out += (param(0) & 1) != 0 ? "on" : "off";
    } else if (field == "charset") {
      const CharacterSet* set = find_character_set(params[0]);
      out += set != nullptr ? set->name : "unknown, ignored";
    } else if (field == "face") {
      const char* name = typeface_name(params[0]);
      out += name != nullptr ? name : "unknown";
    } else if (field == "kanjiface") {
      const char* name = kanji_typeface_name(params[0]);
      out += name != nullptr ? name : "unknown";
    } else if (field == "stops") {
      append_stops(out, command, params.subspan(command.shape == Shape::kChannelTabs ? 1 : 0));
    } else if (field == "length") {
      append_page_length(out, params, state.spacing);
    } else if (field == "userkanji") {
      append_user_kanji_code(out, params, state);
    } else if (field == "image") {
      append_image(out, params);
    } else if (field == "extended") {
      append_extended(out, params[0]);
    } else if (field == "data") {
      if (command.shape == Shape::kRaster && params[0] > 1) {
        out += "(coding ";
        append_number(out, params[0]);
        out += ": its data is not followed and reads as what follows)";
        continue;
      }
      const std::size_t data = params.size() - data_start(command.shape);
      out += "(";
      append_number(out, static_cast<long>(data));
      out += data == 1 ? " byte of data)" : " bytes of data)";
    }
  }
}

void append_text(std::string& out, std::span<const std::uint8_t> bytes, std::uint8_t charset) {
  const CharacterSet* set = find_character_set(charset);
  if (set == nullptr) set = find_character_set(kJapan);
  out += "text \"";
  for (const std::uint8_t b : bytes) append_utf8(out, single_byte_character(b, *set));
  out += "\"";
}

void append_kanji(std::string& out, std::span<const std::uint8_t> bytes) {
  out += "kanji \"";
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    append_utf8(out, jis0208_character(bytes[i], bytes[i + 1]));
  }
  out += "\"";
}

}  // namespace

void TraceState::follow(const StreamParser& parser, const Item& item) {
  if (item.kind != ItemKind::kCommand) return;
  const std::span<const std::uint8_t> params = parser.bytes_of(item).subspan(2);
  const Action action = item.command->action;
  if (action == Action::kCharacterSet && find_character_set(params[0]) != nullptr) charset = params[0];
  if (action == Action::kInitialise) {
    charset = kJapan;
    user_kanji.fill(false);
  }
  if (action == Action::kDefineUserKanji && is_user_kanji(params[0], params[1])) {
    user_kanji[user_kanji_index(params[1])] = true;
  }
  const std::int64_t set = spacing_of(action, params);
  if (set >= 0) spacing = set;
}

std::string describe_item(const StreamParser& parser, const Item& item, const TraceState& state) {
  const std::span<const std::uint8_t> bytes = parser.bytes_of(item);
  std::string out;
  switch (item.kind) {
    case ItemKind::kText:
      append_text(out, bytes, state.charset);
      break;
    case ItemKind::kKanji:
      append_kanji(out, bytes);
      break;
    case ItemKind::kControl:
      out += item.command->name;
      out += "  ";
      out += item.command->meaning;
      break;
    case ItemKind::kUnknownControl:
      out += control_name(bytes[0]);
      out += "  unknown control code, ignored";
      break;
    case ItemKind::kCommand: {
      const Command& command = *item.command;
      const std::span<const std::uint8_t> params = bytes.subspan(2);
      const std::size_t head = head_of(command, params);
      out += command.name;
      if (command.shape == Shape::kExtended) {
        out.push_back(' ');
        append_letter(out, params[0]);
      }
      for (std::size_t i = 0; i < head; ++i) {
        out.push_back(' ');
        append_number(out, params[i]);
      }
      out += "  ";
      append_meaning(out, command, params, state);
      break;
    }
    case ItemKind::kUnknownCommand:
      out += bytes[0] == kEsc ? "ESC " : "FS ";
      append_letter(out, bytes[1]);
      out += "  unknown command";
      break;
    case ItemKind::kCutOff:
      out += item.command != nullptr ? item.command->name : bytes[0] == kEsc ? "ESC" : "FS";
      out += "  cut off by the end of the stream";
      break;
    case ItemKind::kNoCharacter:
      out += "byte ";
      append_hex_byte(out, bytes[0]);
      out += " has no character, ignored";
      break;
    case ItemKind::kUnknownKanji:
      out += "kanji ";
      append_hex_byte(out, bytes[0]);
      append_hex_byte(out, bytes[1]);
      out += " is no JIS X 0208 character";
      break;
    case ItemKind::kUserKanji:
      out += "user kanji 77 ";
      append_hex_byte(out, bytes[1]);
      if (!state.user_kanji[user_kanji_index(bytes[1])]) out += ", not defined";
      break;
    case ItemKind::kCutPair:
      out += "kanji ";
      append_hex_byte(out, bytes[0]);
      out += " cut short: its second byte is missing";
      break;
  }
  return out;
}

void write_trace(std::span<const std::uint8_t> bytes, std::FILE* out) {
  StreamParser parser(bytes);
  Item item;
  TraceState state;
  std::string line;
  while (parser.next(item)) {
    const std::span<const std::uint8_t> item_bytes = parser.bytes_of(item);
    line.clear();
    char offset[24];
    std::snprintf(offset, sizeof offset, "%06zX  ", item.offset);
    line += offset;
    const bool shorten = item.kind != ItemKind::kText && item.kind != ItemKind::kKanji &&
                         item_bytes.size() > kMaxHexBytes;
    const std::size_t shown = shorten ? kMaxHexBytes : item_bytes.size();
    const std::size_t hex_start = line.size();
    for (std::size_t i = 0; i < shown; ++i) {
      if (i > 0) line.push_back(' ');
      append_hex_byte(line, item_bytes[i]);
    }
    if (shorten) line += " ...";
    while (line.size() < hex_start + kHexColumn) line.push_back(' ');
    line += "  ";
    line += describe_item(parser, item, state);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), out);

    state.follow(parser, item);
  }
}

}  // namespace kanaprint::view
