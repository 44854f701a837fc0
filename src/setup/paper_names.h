// SPDX-License-Identifier: Apache-2.0
// The PPD's names for the papers of the paper table (PageSize choices such
// as Letter or EnvDL), shared by the programs that take a paper by name.
// kanaprint -ps itself knows only the table's symbols.
#pragma once

namespace kanaprint {

struct PaperName {
  const char* choice;  // the PPD's PageSize choice
  const char* symbol;  // the paper table's symbol it selects
};

// The paper symbol for a PageSize choice of the PPD, letter case ignored;
// nullptr when `choice` is none (or null).
const char* paper_symbol_of_choice(const char* choice);

// The paper symbol for `name`: a PageSize choice of the PPD or a symbol of
// the paper table, letter case ignored, as the table spells it; nullptr when
// `name` is neither (or null).
const char* paper_symbol_named(const char* name);

}  // namespace kanaprint
