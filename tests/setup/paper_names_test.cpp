// SPDX-License-Identifier: Apache-2.0
// The PPD's paper names: each PaperDimension of the PPD is the size of the
// paper its name selects, and every paper of the table has a name.
#include "setup/paper_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "setup/paper.h"

namespace kanaprint {
namespace {

TEST(PaperNames, EveryPpdPaperIsTheSizeOfItsSymbol) {
  std::ifstream ppd(KANAPRINT_PPD);
  ASSERT_TRUE(ppd) << KANAPRINT_PPD;
  const std::string key = "*PaperDimension ";
  std::set<std::string> symbols;
  for (std::string line; std::getline(ppd, line);) {
    if (line.rfind(key, 0) != 0) continue;
    // *PaperDimension NAME/Text: "WIDTH HEIGHT", in points.
    const std::string name = line.substr(key.size(), line.find('/') - key.size());
    const std::size_t quote = line.find('"');
    ASSERT_NE(quote, std::string::npos) << line;
    double width_points = 0;
    double height_points = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + quote + 1, "%lf %lf", &width_points, &height_points), 2) << line;

    const char* symbol = paper_symbol_of_choice(name.c_str());
    ASSERT_NE(symbol, nullptr) << name;
    symbols.insert(symbol);
    double width = 0;
    double height = 0;
    find_paper_size(symbol, width, height);
    EXPECT_LE(std::fabs(width * 72 - width_points), 1.0) << name << " is " << symbol;
    EXPECT_LE(std::fabs(height * 72 - height_points), 1.0) << name << " is " << symbol;
  }
  EXPECT_EQ(symbols.size(), 21u) << "papers of the table without a name in the PPD";
}

TEST(PaperNames, NamesAndSymbolsInAnyCase) {
  struct Case {
    const char* name;
    const char* symbol;  // nullptr: not a paper
  };
  const Case cases[] = {
      {"Letter", "LT"}, {"LETTER", "LT"}, {"lt", "LT"},    {"a3+", "A3+"},   {"329X483MM", "A3+"},
      {"b", "B"},       {"tabloid", "B"},  {"EnvDL", "DL"}, {"Letters", nullptr}, {"", nullptr},
      {"8.5x11", nullptr},  // a size, not a name
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = paper_symbol_named(c.name);
    if (c.symbol == nullptr) {
      EXPECT_EQ(got, nullptr) << (c.name ? c.name : "(null)");
    } else {
      EXPECT_STREQ(got, c.symbol) << c.name;
    }
  }
  EXPECT_EQ(paper_symbol_of_choice("LT"), nullptr) << "a symbol is no PageSize choice";
}

}  // namespace
}  // namespace kanaprint
