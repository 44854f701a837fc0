// SPDX-License-Identifier: Apache-2.0
// The body conversion alone, in memory: the file is read whole, then
// converted again and again into a writer that drops the bytes. Prints the
// median rate in GB/s (10^9 bytes of input a second).
//   kanaprint_convert_memory FILE KANJI_CODE [FILTER_MODE [RUNS]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "body/body_writer.h"
#include "body/convert_body.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: kanaprint_convert_memory FILE KANJI_CODE [FILTER_MODE [RUNS]]\n", stderr);
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> text;
  std::uint8_t block[1 << 16];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, f)) != 0;)
    text.insert(text.end(), block, block + got);
  std::fclose(f);
  const int code = std::atoi(argv[2]);
  const int mode = argc > 3 ? std::atoi(argv[3]) : 0;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 11;

  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    kanaprint::BodyWriter writer(kanaprint::BodyWriter::Mode::Discard, nullptr, stderr);
    kanaprint::BodyConverter converter(code, mode, stderr);
    if (!writer.start() || !converter.feed(text, writer) || !converter.finish(writer)) return 1;
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(seconds.begin(), seconds.begin() + runs / 2, seconds.end());
  std::printf("%.3f\n", static_cast<double>(text.size()) / seconds[static_cast<std::size_t>(runs / 2)] / 1e9);
  return 0;
}
