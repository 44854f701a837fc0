// SPDX-License-Identifier: Apache-2.0
// Microbenchmarks of the text path: finding plain text in EUC-JP and UTF-8,
// and the whole converter with plain runs taken whole and a character at a
// time, on about 1 MiB of text shaped like Japanese manual pages (short
// lines, kana and kanji broken by roff requests and short ASCII words), or
// on the UTF-8 text of the file that KANAPRINT_TEXT names (the first 16 MiB
// of its plain text).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "text/decoder.h"
#include "text/plain.h"
#include "text/text_converter.h"

namespace kanaprint::text {
namespace {

constexpr const char* kLines[] = {
    ".TH LS 1 \"2024\" \"GNU coreutils\" \"ユーザーコマンド\"\n",
    ".SH 名前\n",
    "ls \\- ディレクトリの内容をリスト表示する\n",
    ".SH 書式\n",
    ".B ls\n",
    "[\\fI\\,オプション\\/\\fR]... [\\fI\\,ファイル\\/\\fR]...\n",
    "ファイル (デフォルトは現在のディレクトリ) に関する情報を一覧表示する。\n",
    "\\fB\\-cftuvSUX\\fP のいずれも指定されず、\\fB\\-\\-sort\\fP も指定されていない場合、\n",
    "項目はアルファベット順でソートされる。\n",
    ".TP\n",
    "\\fB\\-a\\fR, \\fB\\-\\-all\\fR\n",
    "\\&. で始まる要素を無視しない\n",
    "長いオプションに必須の引数は短いオプションにも必須である。\n",
    "終了ステータス: 正常終了の場合は 0、軽微な問題 (例: サブディレクトリにアクセスできない) の場合は 1、\n",
    "深刻な問題 (例: コマンドライン引数にアクセスできない) の場合は 2 である。\n",
    "\n",
};

std::string utf8_text() {
  std::string text;
  if (const char* path = std::getenv("KANAPRINT_TEXT")) {
    std::FILE* f = std::fopen(path, "rb");
    if (f != nullptr) {
      text.resize(16u << 20);
      text.resize(std::fread(text.data(), 1, text.size(), f));
      std::fclose(f);
      text.resize(text.rfind('\n') + 1);
      return text;
    }
  }
  while (text.size() < (1u << 20)) {
    for (const char* line : kLines) text += line;
  }
  return text;
}

// The plain text of `utf8` as EUC-JP, through the plain path itself, run
// after run, in pieces of at most 16 KiB cut between characters, as the
// converter takes it; a character that is not plain text is left out.
// Returns the bytes written to `euc`, which has room for utf8.size().
std::size_t all_plain_to_euc(std::span<const std::uint8_t> utf8, std::uint8_t* euc) {
  constexpr std::size_t kPiece = 16 * 1024;
  std::vector<PlainBlock> blocks(plain_utf8_blocks_bound(kPiece));
  std::size_t written = 0;
  while (!utf8.empty()) {
    std::size_t piece = std::min(kPiece, utf8.size());
    while (piece > 1 && piece < utf8.size() && (utf8[piece] & 0xC0) == 0x80) --piece;
    const PlainRun run = plain_utf8_to_euc(utf8.first(piece), euc + written, blocks.data());
    benchmark::DoNotOptimize(blocks.data());
    written += run.written;
    utf8 = utf8.subspan(run.read);
    if (run.read == piece) continue;  // the piece was plain throughout
    std::size_t skip = utf8.empty() ? 0 : 1;
    while (skip < utf8.size() && (utf8[skip] & 0xC0) == 0x80) ++skip;
    utf8 = utf8.subspan(skip);
  }
  return written;
}

std::vector<std::uint8_t> euc_text() {
  const std::string utf8 = utf8_text();
  std::vector<std::uint8_t> euc(utf8.size());
  euc.resize(all_plain_to_euc({reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()}, euc.data()));
  return euc;
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

void count_bytes(benchmark::State& state, std::size_t per_iteration) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(per_iteration));
}

// In pieces of 16 KiB, as the converter scans.
void BM_ScanPlainEuc(benchmark::State& state) {
  const auto text = euc_text();
  constexpr std::size_t kPiece = 16 * 1024;
  std::vector<PlainBlock> blocks(plain_blocks_bound(kPiece));
  for (auto _ : state) {
    const std::span<const std::uint8_t> all(text);
    for (std::size_t at = 0; at < all.size(); at += kPiece) {
      benchmark::DoNotOptimize(scan_plain_euc(all.subspan(at, std::min(kPiece, all.size() - at)), blocks.data()));
    }
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_ScanPlainEuc);

void BM_PlainUtf8ToEuc(benchmark::State& state) {
  const auto text = bytes_of(utf8_text());
  std::vector<std::uint8_t> out(text.size());
  // Real text (KANAPRINT_TEXT) has characters that end a plain run: all of
  // its runs are converted, not the first alone.
  for (auto _ : state) benchmark::DoNotOptimize(all_plain_to_euc(text, out.data()));
  count_bytes(state, text.size());
}
BENCHMARK(BM_PlainUtf8ToEuc);

// The character-at-a-time decoding that plain text no longer goes through.
void BM_DecodeUtf8(benchmark::State& state) {
  const auto text = bytes_of(utf8_text());
  std::vector<char32_t> out(Decoder::bound(text.size()));
  for (auto _ : state) {
    Decoder decoder(Encoding::kUtf8);
    benchmark::DoNotOptimize(decoder.decode(text, out.data()));
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_DecodeUtf8);

struct Discard final : TextConverter::Output {
  void begin() override {}
  bool text(std::span<const std::uint8_t> euc) override {
    benchmark::DoNotOptimize(euc.data());
    return true;
  }
  void page_done(std::size_t) override {}
  bool commands(std::span<const std::uint8_t>) override { return true; }
};

// The whole converter on A4, in 64 KiB blocks as the CUPS filter reads;
// range(0): 0 UTF-8, 1 EUC-JP; range(1): 1 plain runs whole, 0 a
// character at a time.
void BM_TextConverter(benchmark::State& state) {
  const bool euc = state.range(0) == 1;
  const auto text = euc ? euc_text() : bytes_of(utf8_text());
  for (auto _ : state) {
    Discard out;
    TextConverter::Settings s;
    s.encoding = euc ? Encoding::kEucJp : Encoding::kUtf8;
    s.paper = {2976, 4209};
    s.whole_runs = state.range(1) == 1;
    TextConverter converter(s, out);
    const std::span<const std::uint8_t> all(text);
    for (std::size_t at = 0; at < all.size(); at += 64 * 1024) {
      converter.feed(all.subspan(at, std::min<std::size_t>(64 * 1024, all.size() - at)));
    }
    converter.finish();
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_TextConverter)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0});

}  // namespace
}  // namespace kanaprint::text

BENCHMARK_MAIN();
