// SPDX-License-Identifier: Apache-2.0
// The body converter against a model written the plain way: the input split
// into lines, each converted whole into JIS form byte by byte, then scanned
// for designations with the whole line at hand. Random inputs drawn from the
// bytes that matter (lead bytes, single shifts, ESC and the designation
// letters, line feeds, hex and raw line starts) must give the same body,
// however the input is cut and whichever writer takes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/body/body_run.h"
#include "body/convert_body.h"
#include "tests/support/process.h"

namespace kanaprint {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// One line (its line feed at `end`, or none) to JIS form.
Bytes model_to_jis(int code, const Bytes& line, std::size_t end) {
  Bytes out;
  if (code == 2) return line;
  if (code != 0 && code != 1) return out;
  enum { Single, Kanji, Kana } run = Single;
  auto jis = [](std::uint8_t c) { return c >= 0x21 && c <= 0x7E; };
  for (std::size_t i = 0; i < line.size();) {
    const std::uint8_t b = line[i];
    const bool lead = code == 0 ? (b >= 0xA1 && b <= 0xFE)
                                : ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF));
    if (lead) {
      if (i + 1 >= end) {  // no second byte in the line: dropped
        i += 1;
        continue;
      }
      std::uint8_t r, t = line[i + 1];
      if (code == 0) {
        r = b & 0x7F;
        t &= 0x7F;
      } else {
        int row = (b <= 0x9F ? b - 0x71 : b - 0xB1) * 2 + 1;
        if (t > 0x7F) --t;
        if (t >= 0x9E) t = static_cast<std::uint8_t>(t - 0x7D), ++row;
        else t = static_cast<std::uint8_t>(t - 0x1F);
        r = static_cast<std::uint8_t>(row);
      }
      if (!jis(r) || !jis(t)) {  // no character: the second byte is read again below 80
        i += line[i + 1] < 0x80 ? std::size_t{1} : std::size_t{2};
        continue;
      }
      i += 2;
      if (run != Kanji) put(out, {0x1B, 0x24, 0x42}), run = Kanji;
      put(out, {r, t});
      continue;
    }
    if (code == 0 && b == 0x8E) {
      if (run != Kana) put(out, {0x1B, 0x28, 0x49}), run = Kana;
      if (i + 1 < line.size()) out.push_back(line[i + 1]);
      i += 2;
      continue;
    }
    if (code == 0 && b == 0x8F) {
      i += std::min<std::size_t>(3, end - i);
      continue;
    }
    if (run != Single) put(out, {0x1B, 0x28, 0x4A}), run = Single;
    out.push_back(b);
    ++i;
  }
  return out;
}

// The escape scan over one whole converted line.
Bytes model_scan(const Bytes& in, bool jis) {
  struct Rule { const char* after; std::size_t length; bool one_more; int sets; };
  static const Rule kRules[] = {{"$B", 2, false, 1}, {"$@", 2, false, 1}, {"&@\x1B$B", 5, false, 1},
                                {"$(", 2, true, 1},  {"(J", 2, false, 0}, {"(B", 2, false, 0},
                                {"(I", 2, false, 2}};
  Bytes out;
  bool katakana = false;
  for (std::size_t i = 0; i < in.size();) {
    if (in[i] != 0x1B) {
      const std::uint8_t b = in[i++];
      out.push_back(katakana && b >= 0x21 && b <= 0x5F ? static_cast<std::uint8_t>(b + 0x80) : b);
      if (b == 0x0A) katakana = false;
      continue;
    }
    const Rule* match = nullptr;
    for (const Rule& rule : kRules) {
      const std::size_t want = rule.length + (rule.one_more ? 1 : 0);
      if (i + want >= in.size() + 1) continue;
      bool ok = true;
      for (std::size_t k = 0; k < rule.length; ++k)
        ok = ok && in[i + 1 + k] == static_cast<std::uint8_t>(rule.after[k]);
      if (rule.one_more) ok = ok && in[i + 1 + rule.length] != 0x0A;
      if (ok) {
        match = &rule;
        break;
      }
    }
    if (!match) {
      ++i;
      continue;
    }
    put(out, {0x1C, static_cast<std::uint8_t>(match->sets == 1 ? 0x26 : 0x2E)});
    katakana = jis && match->sets == 2;
    i += 1 + match->length + (match->one_more ? 1 : 0);
  }
  return out;
}

Bytes model_body(int code, int mode, const Bytes& input) {
  Bytes body;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t lf = start;
    while (lf < input.size() && input[lf] != 0x0A) ++lf;
    const bool has_lf = lf < input.size();
    Bytes line(input.begin() + static_cast<long>(start), input.begin() + static_cast<long>(lf));
    line.push_back(0x0A);  // a last line is taken as if a line feed ended it
    start = lf + 1;
    const std::size_t before = body.size();
    bool hex = false;
    if (mode == 1 && line.size() >= 2 && line[0] == '.' && (line[1] == 'h' || line[1] == 'H')) {
      Bytes decoded;
      bool ok = true;
      auto digit = [](std::uint8_t c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      };
      for (std::size_t i = 2; i + 1 < line.size(); i += 2) {
        const int hi = digit(line[i]), lo = digit(line[i + 1]);
        if (hi < 0 || lo < 0) ok = false;
        else decoded.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
      }
      if (ok) body.insert(body.end(), decoded.begin(), decoded.end());
      hex = true;
    } else if (mode == 1 && line[0] == '\\') {
      body.insert(body.end(), line.begin() + 1, line.end());
    } else {
      const Bytes jis = model_scan(model_to_jis(code, line, line.size() - 1), code == 2);
      body.insert(body.end(), jis.begin(), jis.end());
    }
    if (!has_lf && !hex && body.size() > before) body.pop_back();  // the line feed it lacked
  }
  return body;
}

Bytes convert(int code, int mode, const Bytes& in, BodyWriter::Mode writer_mode, std::mt19937& rng) {
  const std::string body = tests::run_converter(code, mode, in, writer_mode,
                                                  [&rng] { return std::size_t{1} + rng() % 40; });
  return Bytes(body.begin(), body.end());
}

std::string hex_of(const Bytes& b) { return tests::hex(std::string(b.begin(), b.end())); }

TEST(BodyModel, RandomInputsGiveTheModelsBytes) {
  static const std::uint8_t kAlphabet[] = {
      0x0A, 0x0A, 0x1B, 0x1B, 0x1B, '$', '(', 'B', 'J', 'I', '@', '&', 0x8E, 0x8F, 0xA1, 0xB0,
      0xFE, 0xFF, 0x8A, 0x9B, 0x81, 0x88, 0x9F, 0xE0, 0xEF, 0x3A, 0x29, 0x40, 0x7F, 0x80, 0xFC,
      '.', 'h', 'H', '\\', '1', 'b', 'F', 'x', 0x00, 0x1C, 0x21, 0x5F, 0x60, 'A'};
  std::mt19937 rng(20061224);
  for (int round = 0; round < 6000; ++round) {
    Bytes in(rng() % 64);
    for (auto& b : in) b = kAlphabet[rng() % sizeof kAlphabet];
    if (round % 3 == 0) {  // runs long enough for the word-at-a-time paths
      const std::uint8_t pairs[] = {0xB0, 0xA1, 0xA4, 0xA2};
      Bytes run(8 + rng() % 24, 0);
      for (std::size_t i = 0; i < run.size(); ++i) run[i] = round % 2 ? pairs[i % 4] : 'a';
      in.insert(in.begin() + static_cast<long>(rng() % (in.size() + 1)), run.begin(), run.end());
    }
    const int code = static_cast<int>(rng() % 4), mode = static_cast<int>(rng() % 3);
    const Bytes want = model_body(code, mode, in);
    for (auto writer : {BodyWriter::Mode::Hold, BodyWriter::Mode::Stream}) {
      const Bytes got = convert(code, mode, in, writer, rng);
      ASSERT_EQ(hex_of(got), hex_of(want)) << "code " << code << " mode " << mode << " in " << hex_of(in);
    }
  }
}

// Real text in long pieces: runs of single bytes and of kanji, as each
// encoding writes them, long enough for the conversion's sixty-four-byte
// blocks and cut across them, with now and then a byte that no block
// takes (a torn or odd pair, a single shift, an ESC, a stray designation),
// or a run of ESC longer than the converter takes through JIS form at once.
Bytes real_text(int code, std::mt19937& rng) {
  static const std::uint8_t kOdd[] = {0x0A, 0x1B, 0x8E, 0x8F, 0xA1, 0xFF, 0x80, 0x81, 0xE0,
                                      0xFD, 0x20, 0x7F, '$', '(', 'B'};
  Bytes out;
  const std::size_t size = 64 + rng() % 1500;
  while (out.size() < size) {
    const unsigned kind = rng() % 16;
    const std::size_t n = 1 + rng() % 40;
    if (kind == 0 && rng() % 8 == 0) {
      out.insert(out.end(), 1 + rng() % 2500, 0x1B);
    } else if (kind == 0) {
      out.push_back(kOdd[rng() % sizeof kOdd]);
    } else if (kind < 7) {  // single bytes, now and then a line feed
      for (std::size_t i = 0; i < n; ++i)
        out.push_back(rng() % 25 == 0 ? 0x0A : static_cast<std::uint8_t>(0x20 + rng() % 0x5F));
    } else if (kind == 7 && code == 0) {  // half-width katakana
      put(out, {0x8E, static_cast<std::uint8_t>(0xA1 + rng() % 0x3F)});
    } else if (code == 2) {  // a kanji run between designations
      put(out, {0x1B, 0x24, static_cast<std::uint8_t>(rng() % 2 ? 'B' : '@')});
      for (std::size_t i = 0; i < 2 * n; ++i) out.push_back(static_cast<std::uint8_t>(0x21 + rng() % 0x5E));
      put(out, {0x1B, 0x28, static_cast<std::uint8_t>(rng() % 2 ? 'B' : 'J')});
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        if (code == 0) {
          put(out, {static_cast<std::uint8_t>(0xA1 + rng() % 0x5E), static_cast<std::uint8_t>(0xA1 + rng() % 0x5E)});
          continue;
        }
        const auto lead = static_cast<unsigned>(rng() % 47);
        put(out, {static_cast<std::uint8_t>(lead < 31 ? 0x81 + lead : 0xE0 + lead - 31),
                  static_cast<std::uint8_t>(0x40 + rng() % 0xBD)});
      }
    }
  }
  return out;
}

TEST(BodyModel, LongRealTextGivesTheModelsBytes) {
  std::mt19937 rng(19780401);
  for (int round = 0; round < 3000; ++round) {
    const int code = round % 3, mode = static_cast<int>(rng() % 2);
    const Bytes in = real_text(code, rng);
    const Bytes want = model_body(code, mode, in);
    for (auto writer : {BodyWriter::Mode::Hold, BodyWriter::Mode::Stream}) {
      const std::size_t most = round % 4 == 0 ? 40 : 2000;
      const std::string body = tests::run_converter(
          code, mode, in, writer, [&rng, most] { return std::size_t{1} + rng() % most; });
      ASSERT_EQ(tests::hex(body), hex_of(want)) << "code " << code << " mode " << mode << " in " << hex_of(in);
    }
  }
}

}  // namespace
}  // namespace kanaprint
