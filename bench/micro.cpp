// SPDX-License-Identifier: Apache-2.0
// Microbenchmarks of the conversion and the escape scan, on text that is
// built here: kanji and kana runs broken by short ASCII runs, as in real
// Japanese text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/printer_out.h"
#include "base/settings.h"
#include "body/convert_body.h"
#include "body/escape_scan.h"
#include "body/to_jis.h"
#include "body/wide_blocks.h"

namespace kanaprint {
namespace {

void count_bytes(benchmark::State& state, std::size_t per_iteration) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(per_iteration));
}

// About 1 MiB of lines of kanji broken by ASCII, in EUC-JP or Shift_JIS.
std::vector<std::uint8_t> text_of(int code) {
  std::vector<std::uint8_t> text;
  const std::uint8_t euc[] = {0xC6, 0xFC, 0xCB, 0xDC, 0xB8, 0xEC, 0xA4, 0xCE, 0xA5, 0xC6};
  const std::uint8_t sjis[] = {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0x82, 0xCC, 0x83, 0x65};
  const std::uint8_t* kanji = code == kShiftJis ? sjis : euc;
  const char ascii[] = " ls -l ";
  while (text.size() < (1u << 20)) {
    for (int i = 0; i < 6; ++i) text.insert(text.end(), kanji, kanji + sizeof euc);
    text.insert(text.end(), ascii, ascii + sizeof ascii - 1);
    text.insert(text.end(), kanji, kanji + 4);
    text.push_back('\n');
  }
  return text;
}

std::vector<std::uint8_t> euc_text() { return text_of(kEucJp); }

std::vector<std::uint8_t> to_form(int code) {
  const auto euc = euc_text();
  if (code != kJis) return text_of(code);
  std::vector<std::uint8_t> jis(JisConverter::bound(euc.size()));
  JisConverter converter(kEucJp);
  jis.resize(converter.convert(euc, jis.data()));
  return jis;
}

void BM_EucToJisForm(benchmark::State& state) {
  const auto text = euc_text();
  std::vector<std::uint8_t> out(JisConverter::bound(text.size()));
  for (auto _ : state) {
    JisConverter converter(kEucJp);
    benchmark::DoNotOptimize(converter.convert(text, out.data()));
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_EucToJisForm);

void BM_EucToPrinterForm(benchmark::State& state) {
  const auto text = euc_text();
  std::vector<std::uint8_t> out(JisConverter::bound(text.size()));
  for (auto _ : state) {
    JisConverter converter(kEucJp);
    std::span<const std::uint8_t> rest(text);
    benchmark::DoNotOptimize(converter.convert_to_esc(rest, out.data()));
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_EucToPrinterForm);

void BM_SjisToPrinterForm(benchmark::State& state) {
  const auto text = text_of(kShiftJis);
  std::vector<std::uint8_t> out(JisConverter::bound(text.size()));
  for (auto _ : state) {
    JisConverter converter(kShiftJis);
    std::span<const std::uint8_t> rest(text);
    benchmark::DoNotOptimize(converter.convert_to_esc(rest, out.data()));
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_SjisToPrinterForm);

// About 1 MiB of runs of kanji and ASCII of 2 to 16 bytes, in EUC-JP or
// Shift_JIS: as often as real text changes runs, where the blocks' writer
// must not branch on each.
void BM_ShortRunsToPrinterForm(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const auto kanji = text_of(code);  // begins with kanji
  std::vector<std::uint8_t> text;
  std::uint32_t x = 2463534242;
  while (text.size() < (1u << 20)) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    const std::size_t n = 2 + 2 * (x % 8);
    text.insert(text.end(), kanji.begin(), kanji.begin() + static_cast<long>(n));
    for (std::size_t i = 0; i < n / 2; ++i) text.push_back(static_cast<std::uint8_t>('a' + (x >> 8) % 26));
  }
  std::vector<std::uint8_t> out(JisConverter::bound(text.size()));
  for (auto _ : state) {
    JisConverter converter(code);
    std::span<const std::uint8_t> rest(text);
    benchmark::DoNotOptimize(converter.convert_to_esc(rest, out.data()));
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_ShortRunsToPrinterForm)->Arg(kEucJp)->Arg(kShiftJis);

// 1 MiB of random bytes, converted as far as each ESC and that ESC on, in
// EUC-JP or Shift_JIS along a path of the conversion (0 byte by byte, 1
// blocks of single bytes and whole pairs, 2 wide blocks): torn and odd
// pairs and single shifts in every block.
void BM_RandomToPrinterForm(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const auto path = static_cast<JisConverter::Path>(state.range(1));
  if (path == JisConverter::Path::WideBlocks && !blocks::have_wide_blocks())
    return state.SkipWithError("no wide blocks on this processor");
  std::vector<std::uint8_t> text(1u << 20);
  std::uint32_t x = 2463534242;
  for (auto& b : text) {  // xorshift: the same bytes on every run
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  std::vector<std::uint8_t> out(JisConverter::bound(text.size()));
  for (auto _ : state) {
    JisConverter converter(code, path);
    std::span<const std::uint8_t> rest(text);
    while (!rest.empty()) {
      benchmark::DoNotOptimize(converter.convert_to_esc(rest, out.data()));
      if (!rest.empty()) rest = rest.subspan(1);
    }
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_RandomToPrinterForm)->ArgsProduct({{kEucJp, kShiftJis}, {0, 1, 2}});

// 1 MiB of EUC-JP bytes 80..A0 and line feeds in the wide blocks: a single
// shift SS3 every 33 bytes, each taken inside its block.
void BM_Euc80A0ToPrinterForm(benchmark::State& state) {
  if (!blocks::have_wide_blocks()) return state.SkipWithError("no wide blocks on this processor");
  std::vector<std::uint8_t> text(1u << 20);
  std::uint32_t x = 2463534242;
  for (std::size_t i = 0; i < text.size(); ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    text[i] = i % 81 == 80 ? 0x0A : static_cast<std::uint8_t>(0x80 + x % 0x21);
  }
  std::vector<std::uint8_t> out(JisConverter::bound(text.size()));
  for (auto _ : state) {
    JisConverter converter(kEucJp);
    std::span<const std::uint8_t> rest(text);
    while (!rest.empty()) {
      benchmark::DoNotOptimize(converter.convert_to_esc(rest, out.data()));
      if (!rest.empty()) rest = rest.subspan(1);
    }
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_Euc80A0ToPrinterForm);

// JIS text through the escape scan, byte by byte (0) or in wide blocks (1).
void BM_EscapeScan(benchmark::State& state) {
  const bool wide = state.range(0) != 0;
  if (wide && !blocks::have_wide_blocks()) return state.SkipWithError("no wide blocks on this processor");
  const auto jis = to_form(kJis);
  std::vector<std::uint8_t> out(EscapeScan::bound(jis.size()));
  for (auto _ : state) {
    EscapeScan scan(true, wide);
    benchmark::DoNotOptimize(scan.scan(jis, out.data()));
  }
  count_bytes(state, jis.size());
}
BENCHMARK(BM_EscapeScan)->Arg(0)->Arg(1);

// 1 MiB of ESC in pieces of 64 KiB: a sequence cut off by the end of a
// piece is held, and the scan must leave that state at once.
void BM_EscapeScanOnlyEsc(benchmark::State& state) {
  const std::vector<std::uint8_t> esc(1u << 20, 0x1B);
  std::vector<std::uint8_t> out(EscapeScan::bound(64 * 1024));
  for (auto _ : state) {
    EscapeScan scan(true);
    for (std::size_t at = 0; at < esc.size(); at += 64 * 1024)
      benchmark::DoNotOptimize(scan.scan({esc.data() + at, 64 * 1024}, out.data()));
  }
  count_bytes(state, esc.size());
}
BENCHMARK(BM_EscapeScanOnlyEsc);

// The whole body converter, into a writer that drops the bytes; the second
// argument is the filter mode (1: hex and raw lines, on text that has none).
void BM_BodyConverter(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  const auto text = to_form(code);
  for (auto _ : state) {
    BodyWriter writer(BodyWriter::Mode::Discard, nullptr, stderr);
    writer.start();
    BodyConverter converter(code, mode, stderr);
    converter.feed(text, writer);
    converter.finish(writer);
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_BodyConverter)->Args({kEucJp, 0})->Args({kShiftJis, 0})->Args({kJis, 0})->Args({kEucJp, 1});

// 1 MiB of ESC in EUC-JP or Shift_JIS, through the whole body converter:
// each run of ESC goes through JIS form and the scan at once, where it
// went a byte at a time.
void BM_BodyConverterOnlyEsc(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t> esc(1u << 20, 0x1B);
  for (auto _ : state) {
    BodyWriter writer(BodyWriter::Mode::Discard, nullptr, stderr);
    writer.start();
    BodyConverter converter(code, 0, stderr);
    for (std::size_t at = 0; at < esc.size(); at += 64 * 1024)
      converter.feed({esc.data() + at, 64 * 1024}, writer);
    converter.finish(writer);
  }
  count_bytes(state, esc.size());
}
BENCHMARK(BM_BodyConverterOnlyEsc)->Arg(kEucJp)->Arg(kShiftJis);

// Hex lines of 80 digits, and one hex line of 2 MiB, decoded as they come
// in pieces of 64 KiB.
void BM_HexLines(benchmark::State& state) {
  const std::size_t line = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> text;
  while (text.size() < (2u << 20)) {
    text.push_back('.');
    text.push_back('h');
    for (std::size_t i = 0; i < line; ++i) text.push_back(static_cast<std::uint8_t>("0123456789abcdef"[i % 16]));
    text.push_back('\n');
  }
  for (auto _ : state) {
    BodyWriter writer(BodyWriter::Mode::Discard, nullptr, stderr);
    writer.start();
    BodyConverter converter(kEucJp, 1, stderr);
    for (std::size_t at = 0; at < text.size(); at += 64 * 1024)
      converter.feed({text.data() + at, std::min<std::size_t>(64 * 1024, text.size() - at)}, writer);
    converter.finish(writer);
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_HexLines)->Arg(80)->Arg(2 << 20);

// 64 MiB through the printer output into a pipe that a thread drains: the
// size of the writes and of the pipe decide how often the reader wakes.
void BM_PrinterOutToPipe(benchmark::State& state) {
  const std::vector<std::uint8_t> piece(4096, 0x41);
  constexpr std::size_t kPieces = (64u << 20) / 4096;
  for (auto _ : state) {
    int fd[2];
    if (pipe(fd) != 0) return state.SkipWithError("no pipe");
    std::thread reader([in = fd[0]] {
      std::vector<char> buf(1 << 20);
      while (read(in, buf.data(), buf.size()) > 0) {
      }
      close(in);
    });
    {
      PrinterOut out(fd[1], true);
      for (std::size_t i = 0; i < kPieces; ++i) out.write(piece);
      out.close();
    }
    reader.join();
  }
  count_bytes(state, kPieces * piece.size());
}
BENCHMARK(BM_PrinterOutToPipe)->UseRealTime();

// 128 MiB held for copies: the cost is the memory's first touch.
void BM_HoldBody(benchmark::State& state) {
  const std::vector<std::uint8_t> piece(BodyWriter::kMaxReserve, 0x41);
  constexpr std::size_t kPieces = (128u << 20) / BodyWriter::kMaxReserve;
  for (auto _ : state) {
    BodyWriter writer(BodyWriter::Mode::Hold, nullptr, stderr);
    writer.start();
    for (std::size_t i = 0; i < kPieces; ++i) writer.append(piece);
  }
  count_bytes(state, kPieces * piece.size());
}
BENCHMARK(BM_HoldBody)->UseRealTime();

// 128 MiB of EUC-JP text converted into a held body, as a job of two
// copies makes it: the body's memory is first touched at the converter's
// pace, which laying out its pages ahead keeps up with.
void BM_HoldConvertedBody(benchmark::State& state) {
  const auto text = euc_text();
  for (auto _ : state) {
    BodyWriter writer(BodyWriter::Mode::Hold, nullptr, stderr);
    writer.start();
    BodyConverter converter(kEucJp, 0, stderr);
    for (int i = 0; i < 128; ++i) converter.feed(text, writer);
    converter.finish(writer);
  }
  count_bytes(state, 128 * text.size());
}
BENCHMARK(BM_HoldConvertedBody)->UseRealTime();

}  // namespace
}  // namespace kanaprint

BENCHMARK_MAIN();
