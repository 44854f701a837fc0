// SPDX-License-Identifier: Apache-2.0
// The generated tables, by code point, searched by halves.
#include "text/substitution.h"

#include <algorithm>
#include <iterator>

namespace kanaprint::text {
namespace {

constexpr Substitution kSubstitutions[] = {
#include "text/substitution_table.inc"
};

struct Composition {
  char32_t base;
  char32_t mark;
  char32_t composed;
};

constexpr Composition kCompositions[] = {
#include "text/composition_table.inc"
};

constexpr bool by_code_point(const Substitution& a, const Substitution& b) { return a.from < b.from; }
// The binary search in find_substitution() relies on this order, so a misordered table stops the
// build. Equal neighbours would pass, and the search would then return the first of them.
static_assert(std::is_sorted(std::begin(kSubstitutions), std::end(kSubstitutions), by_code_point));

}  // namespace

const Substitution* find_substitution(char32_t c) {
  const auto* row = std::lower_bound(std::begin(kSubstitutions), std::end(kSubstitutions), c,
                                     [](const Substitution& s, char32_t v) { return s.from < v; });
  // The search stops at the first row not below `c`, which may belong to a later character or be
  // the end, so the end is ruled out before the row is read.
  return row != std::end(kSubstitutions) && row->from == c ? row : nullptr;
}

char32_t compose_kana(char32_t base, char32_t mark) {
  // Scanned from the front, so these rows need no order, unlike the substitutions.
  for (const Composition& c : kCompositions) {
    if (c.base == base && c.mark == mark) return c.composed;
  }
  // TextConverter::put() takes 0 as no joined kana and passes the mark to put_missing().
  return 0;
}

}  // namespace kanaprint::text
