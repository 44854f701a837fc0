// SPDX-License-Identifier: Apache-2.0
// Replays every kept fuzz input, the seed corpus and each input that once
// broke a property, through the same checks the fuzz targets make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/properties.h"

namespace kanaprint::fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;    // the folder of the inputs that broke it
  const char* corpus;  // the folder of its seed corpus
  std::string (*check)(std::span<const std::uint8_t>);
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

const Target kTargets[] = {
    {"body", "body", check_body},
    {"body_paths", "body", check_body_paths},
    {"command_line", "command_line", check_command_line},
    {"job", "job", check_job},
};

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<char> chars{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  std::vector<std::uint8_t> bytes(chars.size());
  std::transform(chars.begin(), chars.end(), bytes.begin(),
                 [](char c) { return static_cast<std::uint8_t>(c); });
  return bytes;
}

class ReplayTest : public ::testing::TestWithParam<Target> {};

TEST_P(ReplayTest, KeptInputsKeepTheProperties) {
  const Target& t = GetParam();
  std::vector<fs::path> inputs;
  for (const fs::path& dir : {fs::path(KANAPRINT_FUZZ_DIR) / "corpus" / t.corpus,
                             fs::path(KANAPRINT_FUZZ_DIR) / "regressions" / t.name}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << "no corpus under " << KANAPRINT_FUZZ_DIR;
  for (const fs::path& path : inputs) EXPECT_EQ(t.check(read_bytes(path)), "") << path;
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplayTest, ::testing::ValuesIn(kTargets),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kanaprint::fuzz
