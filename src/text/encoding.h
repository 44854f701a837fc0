// SPDX-License-Identifier: Apache-2.0
// The encodings the text path reads, and the names a job may give them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kanaprint::text {

enum class Encoding : std::uint8_t {
  kUtf8,
  kEucJp,     // with SS2 katakana, SS3 JIS X 0212 and the NEC and IBM rows
  kShiftJis,  // with the CP932 rows
  kJis,       // ISO-2022-JP and its -1, -2 and -3 designations
  kUtf16Be,
  kUtf16Le,
  kUtf32Be,
  kUtf32Le,
  kLatin1,  // ISO-8859-1: a reading of text that is not Japanese
};

// The encoding's name as messages give it ("UTF-8", "Shift_JIS", ...).
const char* encoding_name(Encoding encoding);

// The encoding a job names, in any case: UTF-8 or UTF8, EUC-JP, eucJP or
// EUC, Shift_JIS, SJIS or CP932, ISO-2022-JP or JIS, UTF-16, UTF-32 (their
// byte order from a byte-order mark, else big-endian), UTF-16BE and the
// like, ISO-8859-1 or Latin-1. Nothing for Auto or an unknown name.
std::optional<Encoding> encoding_named(std::string_view name);

}  // namespace kanaprint::text
