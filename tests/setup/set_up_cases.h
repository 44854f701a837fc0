// SPDX-License-Identifier: Apache-2.0
// The set-up sequence for each set of settings, as one table: the set-up
// test writes it in memory from the settings of each command line, and the
// conformance test runs the same command lines through the executable.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/settings.h"

namespace kanaprint::tests {

struct SetUpCase {
  const char* name;
  std::vector<std::string> args;  // the command line, after argv[0]
  // Then settings that no command line gives (the library's other callers
  // may), or null. A case with a change runs in memory only.
  void (*change)(JobSettings&);
  const char* head;  // the commands before the tab stops
};

inline void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.name; }

std::span<const SetUpCase> set_up_cases();

}  // namespace kanaprint::tests
