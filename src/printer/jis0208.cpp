// SPDX-License-Identifier: Apache-2.0
// The JIS X 0208 table, generated from the C library's iconv by
// make-jis0208-table.sh so that the trace and the pictures never depend on
// the converter of the machine they run on.
#include "view/jis0208.h"

namespace kanaprint::view {
namespace {

constexpr std::uint8_t kFirst = 0x21;  // the first byte (and cell) of the set
constexpr std::uint8_t kLast = 0x7E;
constexpr int kCells = kLast - kFirst + 1;

constexpr char16_t kJis0208[kCells][kCells] = {
#include "view/jis0208_table.inc"
};

}  // namespace

char32_t jis0208_character(std::uint8_t first, std::uint8_t second) {
  if (first < kFirst || first > kLast || second < kFirst || second > kLast) return 0;
  return kJis0208[first - kFirst][second - kFirst];
}

}  // namespace kanaprint::view
