// SPDX-License-Identifier: Apache-2.0
// The fields of an HTML form sent as multipart/form-data: each part's name,
// its file name when the part is a file, and its bytes, which stay views
// into the body they were read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kanaprint::app {

struct FormField {
  std::string name;
  std::optional<std::string> filename;  // set for a file input, "" when no file was chosen
  std::span<const std::uint8_t> value;
};

// Parts in one body at most: a form of this application has a dozen.
inline constexpr std::size_t kMaxFormFields = 64;

// The boundary named by a Content-Type of multipart/form-data, or "" when
// the type is another or names no usable boundary.
std::string form_boundary(std::string_view content_type);

// The parts of `body` in their order; false when the body is no
// multipart/form-data with `boundary` (a part without its headers' end or
// its closing delimiter, a part with no name, more than kMaxFormFields).
bool parse_form(std::span<const std::uint8_t> body, std::string_view boundary, std::vector<FormField>& fields);

// A form's page range, blanks around it ignored: "" for every page, "N",
// "N-M" with 1 <= N <= M, or "N-" to the last; false for anything else.
bool parse_page_range(std::string_view text, unsigned& first, unsigned& last);

// A field's whole decimal number within [low, high] (low >= 0), or -1 for
// anything else, a missing field (nullptr) included.
long form_number(const char* text, long low, long high);

// The first field called `name`, or nullptr.
const FormField* find_field(const std::vector<FormField>& fields, std::string_view name);

}  // namespace kanaprint::app
