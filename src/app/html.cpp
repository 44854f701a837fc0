// SPDX-License-Identifier: Apache-2.0
// UTF-8 is checked as RFC 3629 has it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
#include "app/html.h"

#include <cstdint>

namespace kanaprint::app {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the UTF-8 character at the start of `text`, or 0 when the
// bytes there are none.
std::size_t character_length(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// A control character of C0 or C1 (but tab and line feed), or DEL.
bool is_control(std::string_view character) {
  const auto lead = static_cast<std::uint8_t>(character[0]);
  if (character.size() == 1) return (lead < 0x20 && lead != '\t' && lead != '\n') || lead == 0x7F;
  return character.size() == 2 && lead == 0xC2 && static_cast<std::uint8_t>(character[1]) < 0xA0;
}

}  // namespace

void append_html(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const char c = text.front();
    std::size_t used = 1;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\r':
        if (text.size() > 1 && text[1] == '\n') {
          out.push_back('\n');
          used = 2;
        } else {
          out += kReplacement;
        }
        break;
      default:
        used = character_length(text);
        if (used == 0) {
          out += kReplacement;
          used = 1;
        } else if (is_control(text.substr(0, used))) {
          out += kReplacement;
        } else {
          out.append(text.substr(0, used));
        }
    }
    text.remove_prefix(used);
  }
}

std::string html(std::string_view text) {
  std::string out;
  append_html(out, text);
  return out;
}

std::string valid_text(std::string_view text, std::size_t max_bytes) {
  std::string out;
  while (!text.empty()) {
    std::size_t used = character_length(text);
    const bool whole =
        used != 0 && !is_control(text.substr(0, used)) && text.front() != '\t' && text.front() != '\n';
    if (used == 0) used = 1;
    const std::string_view character = whole ? text.substr(0, used) : kReplacement;
    if (out.size() + character.size() > max_bytes) break;
    out.append(character);
    text.remove_prefix(used);
  }
  return out;
}

}  // namespace kanaprint::app
