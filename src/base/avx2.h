// SPDX-License-Identifier: Apache-2.0
// The code between KANAPRINT_AVX2_BEGIN and KANAPRINT_AVX2_END is compiled
// for AVX2 and the bit instructions that come with it (BMI, BMI2, POPCNT),
// whatever the rest of the file is compiled for; it must run only where the
// processor has them. GCC and clang each take their own pragma.
#pragma once

#if defined(__clang__)
#define KANAPRINT_AVX2_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx2,bmi,bmi2,popcnt\"))), apply_to = function)")
#define KANAPRINT_AVX2_END _Pragma("clang attribute pop")
#else
#define KANAPRINT_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi,bmi2,popcnt\")")
#define KANAPRINT_AVX2_END _Pragma("GCC pop_options")
#endif

namespace kanaprint {

// Whether this processor runs the code between the two marks.
inline bool have_avx2() {
  static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  return have;
}

}  // namespace kanaprint
