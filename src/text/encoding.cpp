// SPDX-License-Identifier: Apache-2.0
// The names of the encodings.
#include "text/encoding.h"

namespace kanaprint::text {
namespace {

// Maps encodings to names and back through one table: both lookups scan kNames from the top and
// stop at the first match, so a new spelling needs only a row, placed below the one messages
// should show.
struct Name {
  const char* name;
  Encoding encoding;
};

// The first name of each encoding is the one messages give.
constexpr Name kNames[] = {
    {"UTF-8", Encoding::kUtf8},        {"UTF8", Encoding::kUtf8},
    {"EUC-JP", Encoding::kEucJp},      {"eucJP", Encoding::kEucJp},
    {"EUC", Encoding::kEucJp},         {"Shift_JIS", Encoding::kShiftJis},
    {"SJIS", Encoding::kShiftJis},     {"CP932", Encoding::kShiftJis},
    {"Shift-JIS", Encoding::kShiftJis}, {"ISO-2022-JP", Encoding::kJis},
    {"JIS", Encoding::kJis},           {"UTF-16BE", Encoding::kUtf16Be},
    {"UTF-16", Encoding::kUtf16Be},    {"UTF-16LE", Encoding::kUtf16Le},
    {"UTF-32BE", Encoding::kUtf32Be},  {"UTF-32", Encoding::kUtf32Be},
    {"UTF-32LE", Encoding::kUtf32Le},  {"ISO-8859-1", Encoding::kLatin1},
    {"Latin-1", Encoding::kLatin1},    {"Latin1", Encoding::kLatin1},
};

// Folds ASCII letters only, whatever the locale; '-' and '_' stay distinct, hence separate rows
// for Shift_JIS and Shift-JIS.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  // Keeps b[i] in range below, and "EUC" from matching "EUC-JP" as a prefix.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

const char* encoding_name(Encoding encoding) {
  for (const Name& n : kNames) {
    if (n.encoding == encoding) return n.name;
  }
  // Reached only by a value without a row; every enumerator has one.
  return "?";
}

std::optional<Encoding> encoding_named(std::string_view name) {
  for (const Name& n : kNames) {
    if (same_name(n.name, name)) return n.encoding;
  }
  // Nothing is trimmed, so " UTF-8" ends here too.
  return std::nullopt;
}

}  // namespace kanaprint::text
