// SPDX-License-Identifier: Apache-2.0
// A body is "--B" CRLF, a part's headers, CRLF CRLF, its bytes, then
// CRLF "--B" before each further part and CRLF "--B--" at the end. Browsers
// write names and file names as quoted strings in which a quote, CR and LF
// come percent-encoded, so a quote always ends the value.
#include "app/form_data.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <functional>

namespace kanaprint::app {
namespace {

constexpr std::size_t kMaxBoundary = 70;  // RFC 2046

// Folds only ASCII letters, so comparing header words does not depend on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower(x) == lower(y);
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The value of parameter `name` in "type; a=1; name=value; ..." (quoted or
// not); none when it is missing or its quote does not close.
std::optional<std::string> parameter(std::string_view header, std::string_view name) {
  std::size_t at = header.find(';');
  // At the top of each round `at` is the ';' before the next parameter, or npos once no ';' is
  // left, which ends the loop.
  while (at != std::string_view::npos && at < header.size()) {
    const std::size_t equals = header.find('=', at + 1);
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = trim(header.substr(at + 1, equals - at - 1));
    std::size_t end = equals + 1;
    while (end < header.size() && (header[end] == ' ' || header[end] == '\t')) ++end;
    std::string_view value;
    if (end < header.size() && header[end] == '"') {
      const std::size_t close = header.find('"', end + 1);
      if (close == std::string_view::npos) return std::nullopt;
      value = header.substr(end + 1, close - end - 1);
      // The search for the next ';' starts at the closing quote, so one inside the value does not
      // split it: filename="a;b.txt" yields a;b.txt.
      end = header.find(';', close);
    } else {
      const std::size_t semicolon = header.find(';', end);
      // Without a further ';' the count is huge and substr clips it to the end of the header.
      value = trim(header.substr(end, semicolon - end));
      end = semicolon;
    }
    if (same_word(key, name)) return std::string(value);
    at = end;
  }
  return std::nullopt;
}

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string form_boundary(std::string_view content_type) {
  const std::size_t semicolon = content_type.find(';');
  if (!same_word(trim(content_type.substr(0, semicolon)), "multipart/form-data")) return "";
  if (semicolon == std::string_view::npos) return "";
  const std::optional<std::string> boundary = parameter(content_type, "boundary");
  // The "" returned here is a boundary that parse_form refuses.
  if (!boundary || boundary->empty() || boundary->size() > kMaxBoundary) return "";
  return *boundary;
}

// Walks the body from delimiter to delimiter, adding one field per part. On false, `fields` may
// still hold the parts read before the failure. The values point into `body`, which must outlive
// them.
bool parse_form(std::span<const std::uint8_t> body, std::string_view boundary, std::vector<FormField>& fields) {
  fields.clear();
  if (boundary.empty()) return false;
  const std::string delimiter = "\r\n--" + std::string(boundary);
  // The searcher keeps iterators into `delimiter`, so that string must stay alive and unchanged
  // while the loop uses it.
  const std::boyer_moore_horspool_searcher find_delimiter(delimiter.begin(), delimiter.end());
  const std::string_view text = as_chars(body);

  // The first delimiter may open the body, without the line break before it.
  std::size_t at = 0;
  // For boundary "X" the delimiter is CRLF "--X", 5 bytes; the body may open with the last 3,
  // which leaves `at` at 3.
  if (text.substr(0, delimiter.size() - 2) == std::string_view(delimiter).substr(2)) {
    at = delimiter.size() - 2;
  } else {
    // Anything ahead of the first full delimiter is skipped.
    const auto found = std::search(text.begin(), text.end(), find_delimiter);
    if (found == text.end()) return false;
    at = static_cast<std::size_t>(found - text.begin()) + delimiter.size();
  }
  for (;;) {
    // After a delimiter: "--" ends the body; otherwise padding and a line break.
    if (text.substr(at, 2) == "--") return true;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    // Also refuses a longer word that merely begins with the boundary, such as "--XY" for "X".
    if (text.substr(at, 2) != "\r\n") return false;
    at += 2;
    // A part without headers has no name.
    const std::size_t headers_end = text.find("\r\n\r\n", at);
    // A line break right here means an empty header block; without this test the search above
    // could run on into the content and take it for headers.
    if (text.substr(at, 2) == "\r\n" || headers_end == std::string_view::npos) return false;
    if (fields.size() == kMaxFormFields) return false;
    FormField field;
    bool named = false;
    const std::size_t content = headers_end + 4;
    // Stops after the last header line: with headers_end at 40, content is 44, the last line ends
    // at 40, `line` becomes 42, and 42 + 2 < 44 fails.
    for (std::size_t line = at; line + 2 < content;) {
      const std::size_t end = text.find("\r\n", line);
      const std::string_view header = text.substr(line, end - line);
      line = end + 2;
      const std::size_t colon = header.find(':');
      if (colon == std::string_view::npos || !same_word(trim(header.substr(0, colon)), "content-disposition"))
        continue;
      const std::string_view value = header.substr(colon + 1);
      if (!same_word(trim(value.substr(0, value.find(';'))), "form-data")) return false;
      const std::optional<std::string> name = parameter(value, "name");
      if (!name) return false;
      field.name = *name;
      // Stays unset when the parameter is absent, which tells a plain field from a file input left
      // empty.
      field.filename = parameter(value, "filename");
      named = true;
    }
    if (!named) return false;
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(content), text.end(), find_delimiter);
    if (found == text.end()) return false;
    const auto end = static_cast<std::size_t>(found - text.begin());
    // The line break before the delimiter belongs to the delimiter, so it is not part of the
    // value; an empty value has end equal to content.
    field.value = body.subspan(content, end - content);
    fields.push_back(std::move(field));
    at = end + delimiter.size();
  }
}

bool parse_page_range(std::string_view text, unsigned& first, unsigned& last) {
  constexpr std::size_t kMaxDigits = 6;
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  first = 1;
  last = INT_MAX;
  if (rest.empty()) return true;
  // Takes the leading digits off `rest`, failing on none, on zero or on a seventh digit, long
  // before `value` could overflow.
  const auto number = [&rest](unsigned& value) {
    std::size_t digits = 0;
    value = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
      value = value * 10 + static_cast<unsigned>(rest[digits] - '0');
      if (++digits > kMaxDigits) return false;
    }
    rest.remove_prefix(digits);
    return digits > 0 && value > 0;
  };
  if (!number(first)) return false;
  if (rest.empty()) {
    last = first;
    return true;
  }
  if (rest.front() != '-') return false;
  rest.remove_prefix(1);
  if (rest.empty()) return true;  // "N-": to the end
  // "3-7" passes; "7-3", "3-7x" and "3 - 7" fail.
  return number(last) && rest.empty() && first <= last;
}

long form_number(const char* text, long low, long high) {
  // strtol would accept leading blanks and a sign, so the first character must be a digit.
  if (text == nullptr || *text < '0' || *text > '9') return -1;
  // strtol sets errno on overflow but does not clear it on success.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return -1;
  return value;
}

// The pointer is into `fields` and holds only while the vector is unchanged.
const FormField* find_field(const std::vector<FormField>& fields, std::string_view name) {
  for (const FormField& field : fields)
    if (field.name == name) return &field;
  return nullptr;
}

}  // namespace kanaprint::app
