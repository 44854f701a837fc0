// SPDX-License-Identifier: Apache-2.0
// One row for each row of the paper table, in its order.
#include "setup/paper_names.h"

#include <iterator>

#include "setup/paper.h"

namespace kanaprint {
namespace {

// Turns a paper name into a paper table symbol by searching one constant array, first by choice
// and then, in paper_symbol_named() alone, by symbol; the results are string literals that the
// caller must not free.
constexpr PaperName kPaperNames[] = {
    {"A2", "A2"},
    {"329x483mm", "A3+"},
    {"A3", "A3"},
    {"A4", "A4"},
    {"A5", "A5"},
    {"A6", "A6"},
    {"B4", "B4"},
    {"B5", "B5"},
    {"Letter", "LT"},
    {"Statement", "HLT"},
    {"Legal", "LG"},
    {"Executive", "EXE"},
    {"FanFoldGermanLegal", "GLG"},
    {"8.5x10.5", "GLT"},
    {"Tabloid", "B"},
    {"Folio", "F4"},
    {"Postcard", "PCARD"},
    {"EnvMonarch", "MON"},
    {"Env10", "C10"},
    {"EnvDL", "DL"},
    {"EnvC5", "C5"},
};
// The paper table has 22 rows counting the one that ends it, hence 21 here; this checks the count,
// not the order.
static_assert(std::size(kPaperNames) == 21);

}  // namespace

const char* paper_symbol_of_choice(const char* choice) {
  if (choice == nullptr) return nullptr;
  for (const PaperName& row : kPaperNames)
    if (same_symbol(choice, row.choice)) return row.symbol;
  return nullptr;
}

const char* paper_symbol_named(const char* name) {
  const char* symbol = paper_symbol_of_choice(name);
  // A null name leaves here, before same_symbol() would read through it.
  if (symbol != nullptr || name == nullptr) return symbol;
  for (const PaperName& row : kPaperNames)
    if (same_symbol(name, row.symbol)) return row.symbol;
  return nullptr;
}

}  // namespace kanaprint
