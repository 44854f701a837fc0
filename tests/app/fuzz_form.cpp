// SPDX-License-Identifier: Apache-2.0
// libFuzzer target of the reading of a form's body: any body, with the
// boundary its first line names (a Content-Type), parses or is refused
// without reading outside it; the parts found are views into it, no more of
// them than kMaxFormFields, and a page range read from any part is one.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_data.h"

namespace {

[[noreturn]] void broken() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = text.find('\n');
  const std::string boundary = kanaprint::app::form_boundary(text.substr(0, line_end));
  if (boundary.size() > 70) broken();
  const std::span<const std::uint8_t> body =
      line_end == std::string_view::npos ? std::span<const std::uint8_t>{} : input.subspan(line_end + 1);

  std::vector<kanaprint::app::FormField> fields;
  kanaprint::app::parse_form(body, boundary.empty() ? "B" : boundary, fields);
  if (fields.size() > kanaprint::app::kMaxFormFields) broken();
  for (const kanaprint::app::FormField& field : fields) {
    if (!field.value.empty() &&
        (field.value.data() < body.data() || field.value.data() + field.value.size() > body.data() + body.size()))
      broken();
    unsigned first = 0, last = 0;
    const std::string_view value(reinterpret_cast<const char*>(field.value.data()), field.value.size());
    if (kanaprint::app::parse_page_range(value, first, last) && (first < 1 || first > last || last > INT_MAX))
      broken();
  }
  return 0;
}
