// SPDX-License-Identifier: Apache-2.0
// The one conversion of a real value to a 32-bit integer: truncation toward
// zero that saturates, so that no value (infinite, not a number, huge) is
// undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kanaprint {

// NaN gives 0; values beyond the int32 range give its nearest end.
constexpr std::int32_t truncate_to_int(long double value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (value != value) return 0;
  if (value >= static_cast<long double>(kMax)) return kMax;
  if (value <= static_cast<long double>(kMin)) return kMin;
  return static_cast<std::int32_t>(value);  // in range: truncates toward zero
}

}  // namespace kanaprint
