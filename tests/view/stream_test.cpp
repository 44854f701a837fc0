// SPDX-License-Identifier: Apache-2.0
// Malformed streams: cut-off commands, random bytes and the kept fuzz
// inputs never crash, hang or lose a byte, in the library and in the
// program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/view/view_properties.h"

namespace kanaprint::view {
namespace {

namespace fs = std::filesystem;
using kanaprint::tests::run;
using kanaprint::view::tests::check_stream;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::string sample_job() {
  kanaprint::tests::Run job;
  job.stdin_path = kanaprint::tests::examples_path() + "/sample.euc-jp.txt";
  return run(job).out;
}

// Random bytes drawn mostly from what commands are made of, so that
// commands, their parameters and their cuts come up often.
std::string random_stream(std::mt19937& random, std::size_t length) {
  static const std::uint8_t kCommon[] = {0x1B, 0x1C, 0x00, 0x0A, 0x0C, 0x09, 0x0B, 0x0D, 0x26, 0x2E,
                                         0x2A, 0x28, 0x2B, 0x43, 0x44, 0x42, 0x51, 0x6C, 0x30, 0x21};
  std::uniform_int_distribution<int> pick(0, 255);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    const int r = pick(random);
    out.push_back(static_cast<char>(r < 128 ? kCommon[static_cast<std::size_t>(r) % std::size(kCommon)] : pick(random)));
  }
  return out;
}

TEST(MalformedStream, EveryCutOfTheSampleJobKeepsTheProperties) {
  const std::string job = sample_job();
  ASSERT_FALSE(job.empty());
  for (std::size_t n = 0; n <= job.size(); ++n) {
    const std::vector<std::uint8_t> cut = bytes_of(job.substr(0, n));
    ASSERT_EQ(check_stream(cut), "") << "cut after " << n << " bytes";
  }
}

TEST(MalformedStream, RandomStreamsKeepTheProperties) {
  std::mt19937 random(20240318);
  std::uniform_int_distribution<std::size_t> length(0, 400);
  for (int i = 0; i < 3000; ++i) {
    const std::string stream = random_stream(random, length(random));
    ASSERT_EQ(check_stream(bytes_of(stream)), "") << "stream " << kanaprint::tests::hex(stream);
  }
}

TEST(MalformedStream, KeptFuzzInputsKeepTheProperties) {
  const fs::path corpus = fs::path(KANAPRINT_VIEW_TESTS_DIR) / "corpus";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(check_stream(bytes_of(bytes)), "") << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(MalformedStream, ProgramReadsCutAndRandomStreamsToTheEnd) {
  std::mt19937 random(7);
  const std::string job = sample_job();
  const std::string streams[] = {
      job.substr(0, 30),            // inside the tab stops
      job.substr(0, job.size() - 1),  // inside ESC @
      "\x1B\x2A\x27\xFF\xFF",       // a bit image far longer than the stream
      random_stream(random, 1 << 16),
  };
  for (const std::string& stream : streams) {
    kanaprint::tests::TempDir dir;
    kanaprint::tests::Run view;
    view.program = KANAPRINT_VIEW_BINARY;
    view.args = {"--trace", "--out", dir.dir()};
    view.input = stream;
    const auto result = run(view);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(result.out.empty());
  }
}

}  // namespace
}  // namespace kanaprint::view
